#include "sim/ftdi/FtdiStandIn.h"

#include "host/LptPorts.h"
#include "timing/Clock.h"

#include <ftdi.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>

namespace tolvik::ftdi_standin {

namespace {

struct TAdapterFacts {
    int Type;
    std::uint16_t Product;
    const char* Description;
    std::size_t Buffer;    // the smaller FIFO: what may be in flight
    std::uint32_t PerBaud; // bus bytes per baud
    std::uint32_t MaxBaud;
};

TAdapterFacts FactsOf(TStandInAdapter adapter) {
    switch (adapter) {
    case TStandInAdapter::FT232H:
        return {TYPE_232H, 0x6014, "Single RS232-HS", 1024, 5, 12'000'000};
    case TStandInAdapter::FT2232H:
        return {TYPE_2232H, 0x6010, "Dual RS232-HS", 4096, 5, 12'000'000};
    default:
        return {TYPE_R, 0x6001, "FT232R USB UART", 128, 16, 3'000'000};
    }
}

// The simulated chip sits behind its own parallel port, wired as the
// simulation's default board: clock on data bit 0, power on bit 1, Vpp on
// bit 3, data out on /STROBE (control bit 0 holds its complement), data in
// on ACK (status bit 6).
struct TStandIn {
    TStandInSetup Setup;
    TAdapterFacts Facts = FactsOf(TStandInAdapter::FT232R);
    TVirtualClock Clock;
    std::unique_ptr<TSimulatedTarget> Chip;
    TStandInStats Stats;
    std::uint8_t Direction = 0;
    unsigned char Mode = BITMODE_RESET;
    std::uint8_t Bus = 0;
    std::deque<std::uint8_t> Samples; // read from the pins, not yet taken by a read
    // A read submitted and not yet done: the samples go straight into it.
    ftdi_transfer_control* Reading = nullptr;
    std::uint8_t DataReg = 0;
    std::uint8_t ControlReg = 0;
    bool Open = false;

    void Start(const TStandInSetup& setup) {
        Setup = setup;
        Facts = FactsOf(setup.Adapter);
        Clock = TVirtualClock();
        TSimSettings chip = setup.Chip;
        chip.Base = Lpt1Base;
        chip.Wiring = DefaultWiring;
        Chip = std::make_unique<TSimulatedTarget>(chip, Clock);
        Stats = {};
        Open = false;
        Samples.clear();
        Reading = nullptr;
        Direction = 0;
        Mode = BITMODE_RESET;
        Bus = 0;
        DataReg = 0;
        ControlReg = 0;
    }

    bool Pin(int bit) const {
        if (bit < 0)
            return false;
        // An input bit floats high: the chip's own pull-ups.
        if ((Direction & (1U << bit)) == 0)
            return true;
        return (Bus >> bit) & 1U;
    }
    bool Level(const TStandInWire& wire) const {
        const bool first = Pin(wire.Bit) != wire.Inverted;
        return wire.Bit2 < 0 ? first : first && (Pin(wire.Bit2) != wire.Inverted2);
    }

    void Apply() {
        bool enabled = true;
        for (const auto& [bit, high] : Setup.Held)
            enabled = enabled && Pin(bit) == high;
        const bool powered = Setup.Vdd.Bit < 0 || (enabled && Level(Setup.Vdd));
        const bool clock = enabled && Level(Setup.Clock);
        const bool vpp = enabled && Level(Setup.Vpp);
        const bool data = !enabled || Level(Setup.Data);
        const auto control = static_cast<std::uint8_t>(data ? 0x00 : 0x01);
        const auto dataReg =
            static_cast<std::uint8_t>((clock ? 0x01 : 0) | (powered ? 0x02 : 0) | (vpp ? 0x08 : 0));
        // The data line settles before the clock edge the same byte makes.
        if (control != ControlReg)
            Chip->Out(Lpt1Base + 2, control);
        if (dataReg != DataReg)
            Chip->Out(Lpt1Base, dataReg);
        ControlReg = control;
        DataReg = dataReg;
    }

    std::uint8_t ReadPins() {
        std::uint8_t pins = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (Pin(bit))
                pins = static_cast<std::uint8_t>(pins | (1U << bit));
        if (Setup.DataIn.Bit >= 0) {
            // The chip's data line as it stands, on the bit the board wires it to.
            const bool line = (Chip->In(Lpt1Base + 1) & 0x40) != 0;
            const bool pin = line != Setup.DataIn.Inverted;
            const auto mask = static_cast<std::uint8_t>(1U << Setup.DataIn.Bit);
            pins = static_cast<std::uint8_t>(pin ? pins | mask : pins & ~mask);
        }
        return pins;
    }

    void Fault(const std::string& why) {
        if (Stats.Faults.size() < 20)
            Stats.Faults.push_back(why);
    }
};

TStandIn& StandIn() {
    static TStandIn standIn;
    return standIn;
}

bool ParseWire(const std::string& value, TStandInWire& wire) {
    const auto bitOf = [](std::string text, int& bit, bool& inverted) {
        inverted = !text.empty() && text[0] == '/';
        if (inverted)
            text.erase(0, 1);
        if (text.size() != 1 || text[0] < '0' || text[0] > '7')
            return false;
        bit = text[0] - '0';
        return true;
    };
    const std::size_t plus = value.find('+');
    if (!bitOf(value.substr(0, plus), wire.Bit, wire.Inverted))
        return false;
    return plus == std::string::npos || bitOf(value.substr(plus + 1), wire.Bit2, wire.Inverted2);
}

TStandInSetup SetupFromEnvironment() {
    TStandInSetup setup;
    std::string error;
    const char* board = std::getenv("TOLVIK_FTDI_STANDIN_BOARD");
    // Without a board: the FT232R low-voltage wiring, TXD to MCLR, RXD to
    // PGD both ways, DTR to PGC, CTS to PGM.
    if (!ParseStandInBoard(board ? board : "vpp=0,clock=4,data=1,data-in=1,hold=3", setup, &error))
        std::fprintf(stderr, "libftdi stand-in: TOLVIK_FTDI_STANDIN_BOARD: %s\n", error.c_str());
    if (const char* chip = std::getenv("TOLVIK_FTDI_STANDIN_CHIP"))
        if (const std::optional<TSimChip> named = SimChipNamed(chip))
            setup.Chip.Chip = *named;
    if (const char* adapter = std::getenv("TOLVIK_FTDI_STANDIN_ADAPTER")) {
        const std::string name = adapter;
        if (name == "none")
            setup.Adapter = TStandInAdapter::Absent;
        else if (name == "busy")
            setup.Adapter = TStandInAdapter::HeldByDriver;
        else if (name == "denied")
            setup.Adapter = TStandInAdapter::NoPermission;
        else if (name == "FT232H")
            setup.Adapter = TStandInAdapter::FT232H;
        else if (name == "FT2232H")
            setup.Adapter = TStandInAdapter::FT2232H;
    }
    return setup;
}

// Written when the adapter is closed, if asked for: the chip as HEX, then
// its violations, for a user who preloaded the stand-in into tolvik-cli.
void DumpChip(TStandIn& standIn) {
    const char* path = std::getenv("TOLVIK_FTDI_STANDIN_DUMP");
    if (path == nullptr || !standIn.Chip)
        return;
    std::ofstream out(path);
    out << standIn.Chip->DumpHex();
    out << "; bus " << static_cast<double>(standIn.Clock.NowNanoseconds()) / 1e9 << " s, "
        << standIn.Stats.BytesWritten << " bytes, " << standIn.Chip->Violations().size()
        << " violations\n";
    for (const TSimViolation& v : standIn.Chip->Violations())
        out << "; " << v.TimeNs << " ns: " << v.Reason << "\n";
    for (const std::string& fault : standIn.Stats.Faults)
        out << "; library rule broken: " << fault << "\n";
}

} // namespace

static int Refuse(ftdi_context* ftdi, int code, const char* why) {
    if (ftdi)
        ftdi->error_str = why;
    return code;
}

bool ParseStandInBoard(const std::string& text, TStandInSetup& setup, std::string* error) {
    TStandInSetup parsed = setup;
    parsed.Clock = parsed.Data = parsed.DataIn = parsed.Vpp = parsed.Vdd = {};
    parsed.Held.clear();
    std::stringstream entries(text);
    std::string entry;
    while (std::getline(entries, entry, ',')) {
        const std::size_t eq = entry.find('=');
        const std::string name = entry.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : entry.substr(eq + 1);
        TStandInWire wire;
        if (!ParseWire(value, wire)) {
            if (error)
                *error = "'" + entry + "': expected signal=bit (0-7)";
            return false;
        }
        if (name == "clock")
            parsed.Clock = wire;
        else if (name == "data")
            parsed.Data = wire;
        else if (name == "data-in")
            parsed.DataIn = wire;
        else if (name == "vpp")
            parsed.Vpp = wire;
        else if (name == "vdd")
            parsed.Vdd = wire;
        else if (name == "hold")
            parsed.Held.emplace_back(wire.Bit, !wire.Inverted);
        else {
            if (error)
                *error = "unknown signal '" + name + "'";
            return false;
        }
    }
    setup = parsed;
    return true;
}

void SetUpFtdiStandIn(const TStandInSetup& setup) {
    StandIn().Start(setup);
}

const TStandInStats& FtdiStandInStats() {
    TStandIn& standIn = StandIn();
    standIn.Stats.BusTimeNs = standIn.Clock.NowNanoseconds();
    return standIn.Stats;
}

TSimulatedTarget* FtdiStandInChip() {
    return StandIn().Chip.get();
}

} // namespace tolvik::ftdi_standin

using tolvik::ftdi_standin::Refuse;
using tolvik::ftdi_standin::StandIn;
using tolvik::ftdi_standin::TStandInAdapter;

extern "C" {

ftdi_context* ftdi_new(void) {
    auto* ftdi = static_cast<ftdi_context*>(std::calloc(1, sizeof(ftdi_context)));
    if (ftdi == nullptr)
        return nullptr;
    ftdi->type = TYPE_BM;
    ftdi->error_str = "";
    if (!StandIn().Chip)
        StandIn().Start(tolvik::ftdi_standin::SetupFromEnvironment());
    return ftdi;
}

void ftdi_free(ftdi_context* ftdi) {
    std::free(ftdi);
}

int ftdi_usb_open_desc_index(ftdi_context* ftdi, int vendor, int product, const char* description,
                             const char* serial, unsigned int index) {
    if (ftdi == nullptr)
        return Refuse(ftdi, -11, "ftdi context invalid");
    tolvik::ftdi_standin::TStandIn& standIn = StandIn();
    switch (standIn.Setup.Adapter) {
    case TStandInAdapter::Absent:
        return Refuse(ftdi, -3, "device not found");
    case TStandInAdapter::NoPermission:
        return Refuse(ftdi, -4, "usb_open() failed");
    case TStandInAdapter::HeldByDriver:
        return Refuse(
            ftdi, -5,
            "unable to claim usb device. Make sure the default FTDI driver is not in use");
    default:
        break;
    }
    const bool matches =
        vendor == 0x0403 && product == standIn.Facts.Product && index == 0 &&
        (description == nullptr || std::strcmp(description, standIn.Facts.Description) == 0) &&
        (serial == nullptr || std::strcmp(serial, "TOLVIK01") == 0);
    if (!matches)
        return Refuse(ftdi, -3, "device not found");
    if (standIn.Open)
        return Refuse(
            ftdi, -5,
            "unable to claim usb device. Make sure the default FTDI driver is not in use");
    standIn.Open = true;
    ftdi->type = static_cast<ftdi_chip_type>(standIn.Facts.Type);
    ftdi->usb_dev = reinterpret_cast<libusb_device_handle*>(&standIn);
    return 0;
}

int ftdi_usb_close(ftdi_context* ftdi) {
    tolvik::ftdi_standin::TStandIn& standIn = StandIn();
    if (ftdi != nullptr && ftdi->usb_dev != nullptr) {
        standIn.Open = false;
        ftdi->usb_dev = nullptr;
        tolvik::ftdi_standin::DumpChip(standIn);
    }
    return 0;
}

int ftdi_set_baudrate(ftdi_context* ftdi, int baudrate) {
    if (ftdi == nullptr || ftdi->usb_dev == nullptr)
        return Refuse(ftdi, -3, "USB device unavailable");
    tolvik::ftdi_standin::TStandIn& standIn = StandIn();
    // libftdi's own rule: a rate set while bit-bang is on is multiplied by 4.
    const long long baud = ftdi->bitbang_enabled ? 4LL * baudrate : baudrate;
    if (baud <= 0 || baud > standIn.Facts.MaxBaud)
        return Refuse(
            ftdi, -1,
            "Unsupported baudrate. Note: bitbang baudrates are automatically multiplied by 4");
    ftdi->baudrate = static_cast<int>(baud);
    standIn.Stats.BaudRate = static_cast<std::uint64_t>(baud);
    standIn.Stats.ByteTimeNs =
        static_cast<std::int64_t>(1e9 / (static_cast<double>(baud) * standIn.Facts.PerBaud) + 0.5);
    return 0;
}

int ftdi_set_latency_timer(ftdi_context* ftdi, unsigned char latency) {
    if (ftdi == nullptr || ftdi->usb_dev == nullptr)
        return Refuse(ftdi, -3, "USB device unavailable");
    return latency == 0 ? Refuse(ftdi, -1, "latency out of range. Only valid for 1-255") : 0;
}

int ftdi_tcioflush(ftdi_context* ftdi) {
    if (ftdi == nullptr || ftdi->usb_dev == nullptr)
        return Refuse(ftdi, -3, "USB device unavailable");
    StandIn().Samples.clear();
    return 0;
}

int ftdi_set_bitmode(ftdi_context* ftdi, unsigned char bitmask, unsigned char mode) {
    if (ftdi == nullptr || ftdi->usb_dev == nullptr)
        return Refuse(ftdi, -2, "USB device unavailable");
    tolvik::ftdi_standin::TStandIn& standIn = StandIn();
    standIn.Direction = bitmask;
    standIn.Mode = mode;
    ftdi->bitbang_enabled = mode == BITMODE_RESET ? 0 : 1;
    ftdi->bitbang_mode = mode;
    standIn.Apply();
    return 0;
}

int ftdi_write_data(ftdi_context* ftdi, const unsigned char* buf, int size) {
    if (ftdi == nullptr || ftdi->usb_dev == nullptr)
        return Refuse(ftdi, -666, "USB device unavailable");
    tolvik::ftdi_standin::TStandIn& standIn = StandIn();
    if (standIn.Mode != BITMODE_SYNCBB) {
        standIn.Fault("bytes written outside synchronous bit-bang mode");
        return Refuse(ftdi, -1, "usb bulk write failed");
    }
    if (standIn.Stats.ByteTimeNs == 0) {
        standIn.Fault("bytes written before a bit-bang rate was set");
        return Refuse(ftdi, -1, "usb bulk write failed");
    }
    // What a read under way takes as it comes; the rest waits in the chip.
    ftdi_transfer_control* reading = standIn.Reading;
    const std::size_t room =
        reading == nullptr ? 0 : static_cast<std::size_t>(reading->size - reading->offset);
    const std::size_t waiting =
        static_cast<std::size_t>(size) > room ? static_cast<std::size_t>(size) - room : 0;
    const std::size_t inFlight = standIn.Samples.size() + waiting;
    if (inFlight > standIn.Facts.Buffer) {
        // The chip stops clocking once its buffer for the samples is full:
        // with no read to empty it the write never completes.
        standIn.Fault("a write of " + std::to_string(size) + " bytes with " +
                      std::to_string(standIn.Samples.size()) + " samples unread and room for " +
                      std::to_string(room) + " in the read under way: the chip holds " +
                      std::to_string(standIn.Facts.Buffer));
        return Refuse(ftdi, -1, "usb bulk write failed");
    }
    standIn.Stats.MostInFlight = std::max(standIn.Stats.MostInFlight, inFlight);
    ++standIn.Stats.Writes;
    for (int i = 0; i < size; ++i) {
        const std::uint8_t sample = standIn.ReadPins();
        if (reading != nullptr && reading->offset < reading->size)
            reading->buf[reading->offset++] = sample;
        else
            standIn.Samples.push_back(sample);
        standIn.Bus = buf[i];
        standIn.Apply();
        standIn.Clock.AdvanceNanoseconds(standIn.Stats.ByteTimeNs);
    }
    standIn.Stats.BytesWritten += static_cast<std::uint64_t>(size);
    return size;
}

int ftdi_read_data(ftdi_context* ftdi, unsigned char* buf, int size) {
    if (ftdi == nullptr || ftdi->usb_dev == nullptr)
        return Refuse(ftdi, -666, "USB device unavailable");
    tolvik::ftdi_standin::TStandIn& standIn = StandIn();
    int count = 0;
    while (count < size && !standIn.Samples.empty()) {
        buf[count++] = standIn.Samples.front();
        standIn.Samples.pop_front();
    }
    return count;
}

ftdi_transfer_control* ftdi_read_data_submit(ftdi_context* ftdi, unsigned char* buf, int size) {
    if (ftdi == nullptr || ftdi->usb_dev == nullptr) {
        Refuse(ftdi, -666, "USB device unavailable");
        return nullptr;
    }
    tolvik::ftdi_standin::TStandIn& standIn = StandIn();
    if (standIn.Reading != nullptr) {
        standIn.Fault("a read submitted while another was under way");
        return nullptr;
    }
    auto* tc = static_cast<ftdi_transfer_control*>(std::calloc(1, sizeof(ftdi_transfer_control)));
    if (tc == nullptr)
        return nullptr;
    tc->ftdi = ftdi;
    tc->buf = buf;
    tc->size = size;
    while (tc->offset < size && !standIn.Samples.empty()) {
        buf[tc->offset++] = standIn.Samples.front();
        standIn.Samples.pop_front();
    }
    standIn.Reading = tc;
    return tc;
}

int ftdi_transfer_data_done(ftdi_transfer_control* tc) {
    if (tc == nullptr)
        return -1;
    tolvik::ftdi_standin::TStandIn& standIn = StandIn();
    if (standIn.Reading == tc)
        standIn.Reading = nullptr;
    // A read of more samples than bytes were sent would wait for its
    // timeout on a real adapter: it ends short.
    const int got = tc->offset;
    if (got < tc->size)
        standIn.Fault("a read waited for " + std::to_string(tc->size - got) +
                      " samples that no byte sent will bring");
    std::free(tc);
    return got;
}

void ftdi_transfer_data_cancel(ftdi_transfer_control* tc, timeval* /*to*/) {
    if (tc == nullptr)
        return;
    if (StandIn().Reading == tc)
        StandIn().Reading = nullptr;
    std::free(tc);
}

const char* ftdi_get_error_string(ftdi_context* ftdi) {
    return ftdi == nullptr ? "" : ftdi->error_str;
}

} // extern "C"

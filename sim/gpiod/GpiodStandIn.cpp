#include "sim/gpiod/GpiodStandIn.h"

#include "host/LptPorts.h"
#include "sim/SimulatedTarget.h"
#include "timing/Clock.h"

#include <gpiod.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>

// The library's own objects, opaque to its callers.
struct gpiod_line {
    gpiod_chip* Owner;
    unsigned Offset;
};
struct gpiod_chip {
    std::size_t Index; // the world's chip
    std::vector<std::unique_ptr<gpiod_line>> Lines;
};

namespace tolvik::gpiod_standin {
namespace {

// A line as the kernel holds it.
struct TKernelLine {
    bool Requested = false;
    std::string Consumer;
    const gpiod_chip* Holder = nullptr;
    bool Output = false;
    bool ActiveLow = false;
    bool OpenDrain = false;
    bool Value = false; // logical, as last set
};

struct TKernelChip {
    TChip Chip;
    std::vector<TKernelLine> Lines;
};

// The default parallel-port board the simulated chip decodes: clock on D0,
// power on D1, Vpp on D3, data out on /STROBE (control bit 0 holds its
// complement), data in on ACK (status bit 6).
constexpr std::uint8_t ClockBit = 0x01;
constexpr std::uint8_t PowerBit = 0x02;
constexpr std::uint8_t VppBit = 0x08;
constexpr std::uint8_t StrobeBit = 0x01;
constexpr std::uint8_t AckBit = 0x40;

class TWorld {
public:
    std::vector<TKernelChip> Chips;
    const TBoard* Board = nullptr;
    TPortBackend* Target = nullptr;

    bool Connected() const { return Target != nullptr; }

    std::optional<std::size_t> ChipFor(const std::string& descr) const {
        for (std::size_t i = 0; i < Chips.size(); ++i) {
            const TChip& chip = Chips[i].Chip;
            if (descr == chip.Name || descr == "/dev/" + chip.Name || descr == chip.Label ||
                descr == chip.Name.substr(std::string_view("gpiochip").size()))
                return i;
        }
        return std::nullopt;
    }

    TKernelLine* Line(const std::string& chipName, unsigned offset) {
        const std::optional<std::size_t> chip = ChipFor(chipName);
        if (!chip || offset >= Chips[*chip].Lines.size())
            return nullptr;
        return &Chips[*chip].Lines[offset];
    }

    bool PulledUp(const std::string& chipName, unsigned offset) const {
        const std::optional<std::size_t> chip = ChipFor(chipName);
        if (!chip)
            return false;
        const std::vector<bool>& pulls = Chips[*chip].Chip.PulledUp;
        return offset < pulls.size() && pulls[offset];
    }

    // The level the host puts on a line, or none while it lets it go. A
    // line handed back keeps the direction it had, as the kernel leaves it.
    static std::optional<bool> Driven(const TKernelLine& line) {
        if (!line.Output)
            return std::nullopt;
        const bool physical = line.Value != line.ActiveLow;
        if (line.OpenDrain && physical)
            return std::nullopt;
        return physical;
    }

    // The chip pin's level as the host and the board make it (the chip's
    // own drive on data is the simulated chip's business). A pin the board
    // does not wire: none.
    std::optional<bool> PinLevel(TTargetPin pin) {
        for (const TWire& wire : Board->Wires) {
            if (wire.Pin != pin)
                continue;
            const TKernelLine* line = Line(wire.Chip, wire.Offset);
            if (const std::optional<bool> driven = line != nullptr ? Driven(*line) : std::nullopt)
                return *driven != wire.Inverted;
            // Let go: the data line at the board's pull-up where it has
            // one (stronger than the GPIO chip's own); any other line where
            // the GPIO chip's pull leaves it.
            if ((pin == TTargetPin::Data || pin == TTargetPin::DataIn) && Board->DataPulledUp)
                return true;
            return PulledUp(wire.Chip, wire.Offset) != wire.Inverted;
        }
        return std::nullopt;
    }

    void Update() {
        if (!Connected())
            return;
        const bool clock = PinLevel(TTargetPin::Clock).value_or(false);
        const bool data = PinLevel(TTargetPin::Data).value_or(true);
        const bool power = PinLevel(TTargetPin::Vdd).value_or(true);
        const bool vpp =
            PinLevel(TTargetPin::Mclr).value_or(false) && PinLevel(TTargetPin::Pgm).value_or(true);
        Target->Out(Lpt1Base + 2, data ? 0 : StrobeBit);
        Target->Out(Lpt1Base,
                    static_cast<std::uint8_t>((clock ? ClockBit : 0) | (power ? PowerBit : 0) |
                                              (vpp ? VppBit : 0)));
    }

    // The level of the chip's data pin, read through the line the board
    // gives data in (its own, or the data line).
    bool DataPin() { return Connected() && (Target->In(Lpt1Base + 1) & AckBit) != 0; }

    bool IsDataInLine(const gpiod_line& line) const {
        const TKernelChip& chip = Chips[line.Owner->Index];
        bool dataIn = false;
        bool data = false;
        for (const TWire& wire : Board->Wires) {
            if (wire.Chip != chip.Chip.Name || wire.Offset != line.Offset)
                continue;
            dataIn = dataIn || wire.Pin == TTargetPin::DataIn;
            data = data || wire.Pin == TTargetPin::Data;
        }
        const bool separateDataIn = std::ranges::any_of(
            Board->Wires, [](const TWire& w) { return w.Pin == TTargetPin::DataIn; });
        return dataIn || (data && !separateDataIn);
    }
};

TWorld& World() {
    static TWorld world;
    return world;
}

// Preloaded into tolvik-cli with no test to connect it: a simulated chip of
// its own on the real clock, chosen by the environment, and a word on
// standard error when the process ends.
class TStandalone {
public:
    // What the chip saw before the host first set a line is the lines'
    // power-up and the host taking them to rest, not programming.
    void HostStarted() {
        if (Target && !Started)
            Target->ClearViolations();
        Started = true;
    }

    TStandalone() {
        const char* boardName = std::getenv("TOLVIK_GPIOD_STANDIN_BOARD");
        Board = BoardNamed(boardName != nullptr ? boardName : "gpio2pic");
        if (Board == nullptr) {
            std::fprintf(stderr, "gpiod stand-in: unknown board %s\n", boardName);
            return;
        }
        TSimSettings settings;
        const char* chipName = std::getenv("TOLVIK_GPIOD_STANDIN_CHIP");
        ChipName = chipName != nullptr ? chipName : "PIC16F877A";
        if (const std::optional<TSimChip> chip = SimChipNamed(ChipName))
            settings.Chip = *chip;
        else
            std::fprintf(stderr, "gpiod stand-in: unknown chip %s, a PIC16F877 instead\n",
                         ChipName.c_str());
        Target = std::make_unique<TSimulatedTarget>(settings, Clock);
        Connect({RaspberryPiChip()}, *Board, *Target);
    }
    TStandalone(const TStandalone&) = delete;
    TStandalone& operator=(const TStandalone&) = delete;
    ~TStandalone() {
        if (!Target)
            return;
        std::fprintf(stderr, "gpiod stand-in: %s on %s, %zu violations while programming\n",
                     ChipName.c_str(), Board->Name.c_str(), Target->Violations().size());
        for (const TSimViolation& v : Target->Violations())
            std::fprintf(stderr, "  %lld ns: %s\n", static_cast<long long>(v.TimeNs),
                         v.Reason.c_str());
        if (const char* hex = std::getenv("TOLVIK_GPIOD_STANDIN_HEX"))
            std::ofstream(hex, std::ios::binary) << Target->DumpHex();
        Disconnect();
    }

private:
    const TBoard* Board = nullptr;
    std::string ChipName;
    bool Started = false;
    TMonotonicClock Clock;
    std::unique_ptr<TSimulatedTarget> Target;
};

TStandalone* Standalone = nullptr;

void EnsureConnected() {
    if (!World().Connected()) {
        static TStandalone standalone;
        Standalone = &standalone;
    }
}

TKernelLine& KernelLine(const gpiod_line* line) {
    return World().Chips[line->Owner->Index].Lines[line->Offset];
}

bool HeldBy(const gpiod_line* line) {
    const TKernelLine& k = KernelLine(line);
    return k.Requested && k.Holder == line->Owner;
}

void Free(TKernelLine& line) {
    line.Requested = false;
    line.Consumer.clear();
    line.Holder = nullptr;
}

} // namespace

const std::vector<TBoard>& Boards() {
    // Written from each board's circuit, not from the host's presets.
    static const std::vector<TBoard> boards{
        {"gpio2pic",
         "github.com/DJAndries/gpio2pic docs/levelshift/levelshift.sch: each of GPIO_Clock, "
         "GPIO_PGM and GPIO_MCLR drives the gate of a 2N7000 whose drain, pulled up to 5 V, "
         "is the PIC's pin; GPIO_Data reaches PIC_Data through a 2N7000 two-way shifter "
         "pulled up on both sides",
         {{TTargetPin::Clock, "gpiochip0", 17, true},
          {TTargetPin::Data, "gpiochip0", 27, false},
          {TTargetPin::Pgm, "gpiochip0", 5, true},
          {TTargetPin::Mclr, "gpiochip0", 6, true}},
         true},
    };
    return boards;
}

const TBoard* BoardNamed(const std::string& name) {
    const auto& boards = Boards();
    const auto it = std::ranges::find(boards, name, &TBoard::Name);
    return it == boards.end() ? nullptr : &*it;
}

TChip RaspberryPiChip() {
    TChip chip{"gpiochip0", "pinctrl-bcm2711", {}, {}, {}};
    const std::vector<std::string> header{"ID_SDA",    "ID_SCL",   "SDA1",     "SCL1",
                                          "GPIO_GCLK", "GPIO5",    "GPIO6",    "SPI_CE1_N",
                                          "SPI_CE0_N", "SPI_MISO", "SPI_MOSI", "SPI_SCLK",
                                          "GPIO12",    "GPIO13",   "TXD1",     "RXD1"};
    for (unsigned i = 0; i < 58; ++i) {
        chip.LineNames.push_back(i < header.size() ? header[i] : "GPIO" + std::to_string(i));
        chip.PulledUp.push_back(i <= 8);
    }
    return chip;
}

void Connect(std::vector<TChip> chips, const TBoard& board, TPortBackend& target) {
    TWorld& world = World();
    world.Chips.clear();
    for (TChip& chip : chips) {
        TKernelChip kernelChip{std::move(chip), {}};
        kernelChip.Lines.resize(kernelChip.Chip.LineNames.size());
        for (const auto& [offset, consumer] : kernelChip.Chip.Used) {
            kernelChip.Lines.at(offset).Requested = true;
            kernelChip.Lines.at(offset).Consumer = consumer;
        }
        world.Chips.push_back(std::move(kernelChip));
    }
    world.Board = &board;
    world.Target = &target;
    world.Update();
}

void Disconnect() {
    World().Target = nullptr;
    World().Board = nullptr;
    World().Chips.clear();
}

TLineState LineState(const std::string& chip, unsigned offset) {
    const TKernelLine* line = World().Line(chip, offset);
    if (line == nullptr)
        return {};
    return {line->Requested, line->Output};
}

} // namespace tolvik::gpiod_standin

using namespace tolvik::gpiod_standin;

struct gpiod_chip* gpiod_chip_open_lookup(const char* descr) {
    EnsureConnected();
    const std::optional<std::size_t> index = World().ChipFor(descr);
    if (!index) {
        errno = ENOENT;
        return nullptr;
    }
    auto* chip = new gpiod_chip{*index, {}};
    for (unsigned i = 0; i < World().Chips[*index].Lines.size(); ++i)
        chip->Lines.push_back(std::make_unique<gpiod_line>(gpiod_line{chip, i}));
    return chip;
}

void gpiod_chip_close(struct gpiod_chip* chip) {
    if (chip == nullptr)
        return;
    if (chip->Index < World().Chips.size())
        for (const auto& line : chip->Lines)
            if (HeldBy(line.get()))
                Free(KernelLine(line.get()));
    World().Update();
    delete chip;
}

const char* gpiod_chip_name(struct gpiod_chip* chip) {
    return World().Chips[chip->Index].Chip.Name.c_str();
}

const char* gpiod_chip_label(struct gpiod_chip* chip) {
    return World().Chips[chip->Index].Chip.Label.c_str();
}

unsigned int gpiod_chip_num_lines(struct gpiod_chip* chip) {
    return static_cast<unsigned>(chip->Lines.size());
}

struct gpiod_line* gpiod_chip_get_line(struct gpiod_chip* chip, unsigned int offset) {
    if (offset >= chip->Lines.size()) {
        errno = EINVAL;
        return nullptr;
    }
    return chip->Lines[offset].get();
}

struct gpiod_line* gpiod_chip_find_line(struct gpiod_chip* chip, const char* name) {
    const std::vector<std::string>& names = World().Chips[chip->Index].Chip.LineNames;
    const auto it = std::ranges::find(names, std::string(name));
    if (it == names.end()) {
        errno = ENOENT;
        return nullptr;
    }
    return chip->Lines[static_cast<std::size_t>(it - names.begin())].get();
}

unsigned int gpiod_line_offset(struct gpiod_line* line) {
    return line->Offset;
}

const char* gpiod_line_consumer(struct gpiod_line* line) {
    const TKernelLine& k = KernelLine(line);
    return k.Requested ? k.Consumer.c_str() : nullptr;
}

bool gpiod_line_is_used(struct gpiod_line* line) {
    return KernelLine(line).Requested;
}

int gpiod_line_request(struct gpiod_line* line, const struct gpiod_line_request_config* config,
                       int default_val) {
    TKernelLine& k = KernelLine(line);
    if (k.Requested) {
        errno = EBUSY;
        return -1;
    }
    const bool output = config->request_type == GPIOD_LINE_REQUEST_DIRECTION_OUTPUT;
    if (!output && config->request_type != GPIOD_LINE_REQUEST_DIRECTION_INPUT) {
        errno = EINVAL; // events are not simulated
        return -1;
    }
    k.Requested = true;
    k.Consumer = config->consumer != nullptr ? config->consumer : "";
    k.Holder = line->Owner;
    k.Output = output;
    k.ActiveLow = (config->flags & GPIOD_LINE_REQUEST_FLAG_ACTIVE_LOW) != 0;
    k.OpenDrain = (config->flags & GPIOD_LINE_REQUEST_FLAG_OPEN_DRAIN) != 0;
    k.Value = default_val != 0;
    World().Update();
    return 0;
}

int gpiod_line_set_config(struct gpiod_line* line, int direction, int flags, int value) {
    if (!HeldBy(line)) {
        errno = EPERM;
        return -1;
    }
    TKernelLine& k = KernelLine(line);
    k.Output = direction == GPIOD_LINE_REQUEST_DIRECTION_OUTPUT;
    k.ActiveLow = (flags & GPIOD_LINE_REQUEST_FLAG_ACTIVE_LOW) != 0;
    k.OpenDrain = (flags & GPIOD_LINE_REQUEST_FLAG_OPEN_DRAIN) != 0;
    if (k.Output)
        k.Value = value != 0;
    World().Update();
    return 0;
}

int gpiod_line_set_direction_input(struct gpiod_line* line) {
    if (!HeldBy(line)) {
        errno = EPERM;
        return -1;
    }
    KernelLine(line).Output = false;
    World().Update();
    return 0;
}

int gpiod_line_set_value(struct gpiod_line* line, int value) {
    TKernelLine& k = KernelLine(line);
    if (!HeldBy(line) || !k.Output) {
        errno = EPERM;
        return -1;
    }
    if (Standalone != nullptr)
        Standalone->HostStarted();
    k.Value = value != 0;
    World().Update();
    return 0;
}

int gpiod_line_get_value(struct gpiod_line* line) {
    if (!HeldBy(line)) {
        errno = EPERM;
        return -1;
    }
    const TKernelLine& k = KernelLine(line);
    TWorld& world = World();
    // A line the host drives reads what it drives: against the chip's
    // output the stronger driver wins, and no host should count on more.
    if (world.Connected() && world.IsDataInLine(*line) && !TWorld::Driven(k))
        return world.DataPin() != k.ActiveLow ? 1 : 0;
    if (k.Output)
        return k.Value ? 1 : 0;
    return 0;
}

void gpiod_line_release(struct gpiod_line* line) {
    if (HeldBy(line))
        Free(KernelLine(line));
    World().Update();
}

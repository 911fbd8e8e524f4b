#include "host/ftdi/FtdiWiring.h"

#include <algorithm>
#include <cctype>

namespace tolvik {

namespace {

// The FT232R's UART names for its bit-bang bus, D0 first.
constexpr std::array<std::string_view, 8> Ft232rNames{"TXD", "RXD", "RTS", "CTS",
                                                      "DTR", "DSR", "DCD", "RI"};

struct TSignal {
    std::string_view Name;
    TLine Line;
};
constexpr std::array<TSignal, LineCount> Signals{{{"vpp", TLine::Vpp},
                                                  {"vdd", TLine::Vdd},
                                                  {"clock", TLine::Clock},
                                                  {"data", TLine::DataOut},
                                                  {"data-in", TLine::DataIn}}};

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

std::uint8_t BitMask(std::uint8_t bit) {
    return bit == NoFtdiBit ? 0 : static_cast<std::uint8_t>(1U << bit);
}

std::uint8_t SetBit(std::uint8_t byte, std::uint8_t bit, bool level) {
    const std::uint8_t mask = BitMask(bit);
    return static_cast<std::uint8_t>(level ? byte | mask : byte & ~mask);
}

std::string BitText(std::uint8_t bit, bool inverted) {
    return (inverted ? "/D" : "D") + std::to_string(bit);
}

} // namespace

std::optional<std::uint8_t> FtdiBitNamed(std::string_view name) {
    name = Trim(name);
    if (name.size() == 2 && (name[0] == 'D' || name[0] == 'd') && name[1] >= '0' && name[1] <= '7')
        return static_cast<std::uint8_t>(name[1] - '0');
    for (std::size_t bit = 0; bit < Ft232rNames.size(); ++bit)
        if (EqualNoCase(name, Ft232rNames[bit]))
            return static_cast<std::uint8_t>(bit);
    return std::nullopt;
}

std::string FtdiBitName(std::uint8_t bit) {
    if (bit >= Ft232rNames.size())
        return "none";
    return "D" + std::to_string(bit) + " (" + std::string(Ft232rNames[bit]) + ")";
}

std::uint8_t FtdiOutputMask(const TFtdiWiring& wiring) {
    std::uint8_t mask = 0;
    for (const TSignal& signal : Signals) {
        if (signal.Line == TLine::DataIn)
            continue;
        const TFtdiWire& wire = wiring.Of(signal.Line);
        mask = static_cast<std::uint8_t>(mask | BitMask(wire.Bit) | BitMask(wire.Bit2));
    }
    for (const TFtdiHeld& held : wiring.Held)
        mask = static_cast<std::uint8_t>(mask | BitMask(held.Bit));
    return mask;
}

std::uint8_t FtdiApply(const TFtdiWiring& wiring, std::uint8_t from, TLine line, bool high) {
    const TFtdiWire& wire = wiring.Of(line);
    if (line == TLine::DataIn || !wire.Present())
        return from;
    std::uint8_t byte = SetBit(from, wire.Bit, high != wire.Inverted);
    if (wire.Bit2 != NoFtdiBit)
        byte = SetBit(byte, wire.Bit2, high != wire.Inverted2);
    return byte;
}

std::uint8_t FtdiRestingByte(const TFtdiWiring& wiring) {
    std::uint8_t byte = 0;
    for (const TLine line : {TLine::Clock, TLine::DataOut, TLine::Vpp, TLine::Vdd})
        byte = FtdiApply(wiring, byte, line, false);
    for (const TFtdiHeld& held : wiring.Held)
        if (held.Bit != NoFtdiBit)
            byte = SetBit(byte, held.Bit, held.High);
    return byte;
}

bool FtdiDataInLevel(const TFtdiWiring& wiring, std::uint8_t pins) {
    const TFtdiWire& wire = wiring.Of(TLine::DataIn);
    return ((pins & BitMask(wire.Bit)) != 0) != wire.Inverted;
}

TFtdiWiringRead ParseFtdiWiring(std::string_view text) {
    const std::string where = "--wiring '" + std::string(text) + "': ";
    const auto refuse = [&](const std::string& why) {
        return TFtdiWiringRead{std::nullopt, where + why};
    };
    TFtdiWiring wiring;
    std::array<bool, LineCount> seen{};
    std::uint8_t used = 0;
    std::size_t heldCount = 0;
    const auto takeBit = [&](std::string_view spec, std::uint8_t& bit, bool& inverted,
                             std::string& error, bool output = true) {
        spec = Trim(spec);
        inverted = !spec.empty() && spec.front() == '/';
        if (inverted)
            spec.remove_prefix(1);
        const std::optional<std::uint8_t> named = FtdiBitNamed(spec);
        if (!named) {
            error = "'" + std::string(spec) +
                    "' is no bit of the bus (D0-D7, or TXD, RXD, RTS, CTS, DTR, DSR, DCD, RI)";
            return false;
        }
        if (output && (used & BitMask(*named)) != 0) {
            error = FtdiBitName(*named) + " is used twice";
            return false;
        }
        if (output)
            used = static_cast<std::uint8_t>(used | BitMask(*named));
        bit = *named;
        return true;
    };
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view entry = Trim(text.substr(start, comma - start));
        start = comma + 1;
        if (entry.empty())
            continue;
        const std::size_t eq = entry.find('=');
        if (eq == std::string_view::npos)
            return refuse("'" + std::string(entry) + "' needs the form signal=bit");
        const std::string_view name = Trim(entry.substr(0, eq));
        const std::string_view value = entry.substr(eq + 1);
        std::string error;
        if (EqualNoCase(name, "hold")) {
            if (heldCount == MaxFtdiHeld)
                return refuse("at most " + std::to_string(MaxFtdiHeld) + " held bits");
            TFtdiHeld& held = wiring.Held[heldCount++];
            bool low = false;
            if (!takeBit(value, held.Bit, low, error))
                return refuse(error);
            held.High = !low;
            continue;
        }
        const auto signal = std::ranges::find_if(
            Signals, [&](const TSignal& s) { return EqualNoCase(s.Name, name); });
        if (signal == Signals.end())
            return refuse("unknown signal '" + std::string(name) +
                          "' (vpp, vdd, clock, data, data-in, hold)");
        const auto index = static_cast<std::size_t>(signal->Line);
        if (seen[index])
            return refuse(std::string(signal->Name) + " is given twice");
        seen[index] = true;
        TFtdiWire& wire = wiring.Of(signal->Line);
        const std::size_t plus = value.find('+');
        if (!takeBit(value.substr(0, plus), wire.Bit, wire.Inverted, error,
                     signal->Line != TLine::DataIn))
            return refuse(error);
        if (plus != std::string_view::npos) {
            if (signal->Line == TLine::DataIn)
                return refuse("data-in is read from one bit");
            if (!takeBit(value.substr(plus + 1), wire.Bit2, wire.Inverted2, error))
                return refuse(error);
        }
    }
    for (const TSignal& signal : Signals)
        if (signal.Line != TLine::Vdd && !seen[static_cast<std::size_t>(signal.Line)])
            return refuse(std::string(signal.Name) + " is missing");
    // Data in is read from a bit of its own, or from data out's own pin
    // (the chip pulls it low against the adapter through the board's
    // series resistor); any other output bit would read what it drives.
    const TFtdiWire& in = wiring.Of(TLine::DataIn);
    if ((used & BitMask(in.Bit)) != 0 && in.Bit != wiring.Of(TLine::DataOut).Bit)
        return refuse("data-in on " + FtdiBitName(in.Bit) +
                      ", an output of another line: it would read back what it drives");
    return {wiring, {}};
}

std::string FtdiWiringText(const TFtdiWiring& wiring) {
    std::string text;
    const auto add = [&](const std::string& entry) {
        if (!text.empty())
            text += ',';
        text += entry;
    };
    for (const TSignal& signal : Signals) {
        const TFtdiWire& wire = wiring.Of(signal.Line);
        if (!wire.Present())
            continue;
        std::string entry = std::string(signal.Name) + "=" + BitText(wire.Bit, wire.Inverted);
        if (wire.Bit2 != NoFtdiBit)
            entry += "+" + BitText(wire.Bit2, wire.Inverted2);
        add(entry);
    }
    for (const TFtdiHeld& held : wiring.Held)
        if (held.Bit != NoFtdiBit)
            add("hold=" + BitText(held.Bit, !held.High));
    return text;
}

} // namespace tolvik

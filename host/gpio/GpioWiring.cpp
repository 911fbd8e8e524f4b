#include "host/gpio/GpioWiring.h"

#include <algorithm>
#include <array>
#include <map>
#include <sstream>

namespace tolvik {
namespace {

enum class TGpioSignal { Vpp, Vdd, Clock, Data, DataIn, Hold };

struct TGpioSignalName {
    std::string_view Name;
    TGpioSignal Signal;
    TLine Line;
};
constexpr std::array<TGpioSignalName, 7> GpioSignalNames{{
    {"vpp", TGpioSignal::Vpp, TLine::Vpp},
    {"vdd", TGpioSignal::Vdd, TLine::Vdd},
    {"clock", TGpioSignal::Clock, TLine::Clock},
    {"data", TGpioSignal::Data, TLine::DataOut},
    {"data-out", TGpioSignal::Data, TLine::DataOut},
    {"data-in", TGpioSignal::DataIn, TLine::DataIn},
    {"hold", TGpioSignal::Hold, TLine::DataIn},
}};

const TGpioSignalName* GpioSignalNamed(std::string_view name) {
    const auto* it = std::ranges::find(GpioSignalNames, name, &TGpioSignalName::Name);
    return it == GpioSignalNames.end() ? nullptr : it;
}

std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// "!chip:line": the chip is everything before the last ':', so a path with
// no ':' of its own works as well as a label.
std::optional<TGpioPin> ParseGpioPin(std::string_view text) {
    TGpioPin pin;
    if (!text.empty() && text.front() == '!') {
        pin.ActiveLow = true;
        text.remove_prefix(1);
    }
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size())
        return std::nullopt;
    pin.Chip = std::string(text.substr(0, colon));
    pin.Line = std::string(text.substr(colon + 1));
    if (pin.Chip.find_first_of(" \t") != std::string::npos ||
        pin.Line.find_first_of(" \t") != std::string::npos)
        return std::nullopt;
    return pin;
}

std::string PinText(const TGpioPin& pin) {
    return (pin.ActiveLow ? "!" : "") + pin.Chip + ":" + pin.Line;
}

// Entries applied one by one, each refused with its reason; what the
// wiring as a whole lacks is checked at the end.
class TGpioWiringBuilder {
public:
    std::string Add(std::string_view signalName, std::string_view value, const std::string& where) {
        const TGpioSignalName* signal = GpioSignalNamed(signalName);
        if (signal == nullptr)
            return "unknown signal '" + std::string(signalName) +
                   "' (vpp, vdd, clock, data, data-in, hold)";
        const auto index = static_cast<std::size_t>(signal->Signal);
        if (signal->Signal != TGpioSignal::Hold && !Seen[index].empty())
            return std::string(signalName) + " given twice (first " + Seen[index] + ")";
        if (signal->Signal == TGpioSignal::Vdd && (value == "none" || value == "-")) {
            Seen[index] = where;
            return {};
        }
        const std::optional<TGpioPin> pin = ParseGpioPin(value);
        if (!pin)
            return "'" + std::string(value) +
                   "' is not a GPIO line: CHIP:LINE, as in gpiochip0:17 (the line an offset or a "
                   "name), '!' before it for a line the board inverts";
        const std::string key = pin->Chip + ":" + pin->Line;
        if (const auto user = LineUser.find(key); user != LineUser.end())
            return key + " is already " + user->second;
        if (signal->Signal == TGpioSignal::Hold) {
            if (Wiring.Held.size() == MaxGpioHeld)
                return "at most " + std::to_string(MaxGpioHeld) + " held lines";
            Wiring.Held.push_back({{pin->Chip, pin->Line, false}, !pin->ActiveLow});
        } else {
            Wiring.Of(signal->Line) = *pin;
        }
        Seen[index] = where;
        LineUser[key] = std::string(signalName) + " (" + where + ")";
        return {};
    }

    std::string Missing() const {
        for (const auto& [signal, name] :
             {std::pair{TGpioSignal::Vpp, "vpp"}, std::pair{TGpioSignal::Clock, "clock"},
              std::pair{TGpioSignal::Data, "data"}})
            if (Seen[static_cast<std::size_t>(signal)].empty())
                return std::string(name) + " missing: a GPIO board needs vpp, clock and data";
        // Both ways on one line the board cannot invert: a passive level
        // shifter passes the level as it is.
        if (Wiring.SharedData() && Wiring.Of(TLine::DataOut).ActiveLow)
            return "data goes both ways on one line and cannot be inverted: give data-in a line "
                   "of its own";
        return {};
    }

    const TGpioWiring& Result() const { return Wiring; }

private:
    TGpioWiring Wiring;
    std::array<std::string, 6> Seen{};           // by signal: where it was given
    std::map<std::string, std::string> LineUser; // by chip:line: the signal on it
};

} // namespace

TGpioWiringRead ParseGpioWiringFile(std::string_view text, const std::string& source) {
    TGpioWiringBuilder builder;
    std::size_t lineNumber = 0;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = Trimmed(
            text.substr(start, end - start).substr(0, text.substr(start, end - start).find('#')));
        start = end + 1;
        ++lineNumber;
        if (line.empty())
            continue;
        std::string signal;
        std::string value;
        std::string extra;
        if (const auto eq = line.find('='); eq != std::string_view::npos) {
            signal = Trimmed(line.substr(0, eq));
            value = Trimmed(line.substr(eq + 1));
        } else {
            std::istringstream words{std::string(line)};
            words >> signal >> value >> extra;
        }
        const std::string reason =
            signal.empty() || value.empty() || !extra.empty() ||
                    value.find_first_of(" \t") != std::string::npos
                ? "expected a signal and a GPIO line, as in 'clock gpiochip0:17'"
                : builder.Add(signal, value, "line " + std::to_string(lineNumber));
        if (!reason.empty())
            return {std::nullopt, source + ":" + std::to_string(lineNumber) + ": " + reason};
    }
    if (const std::string reason = builder.Missing(); !reason.empty())
        return {std::nullopt, source + ": " + reason};
    return {builder.Result(), {}};
}

TGpioWiringRead ParseGpioWiringOption(std::string_view text) {
    TGpioWiringBuilder builder;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string_view entry = Trimmed(text.substr(start, end - start));
        start = end + 1;
        const auto eq = entry.find('=');
        const std::string reason =
            eq == std::string_view::npos
                ? "expected SIGNAL=CHIP:LINE, as in clock=gpiochip0:17"
                : builder.Add(Trimmed(entry.substr(0, eq)), Trimmed(entry.substr(eq + 1)),
                              "'" + std::string(entry) + "'");
        if (!reason.empty())
            return {std::nullopt, "--wiring '" + std::string(entry) + "': " + reason};
    }
    if (const std::string reason = builder.Missing(); !reason.empty())
        return {std::nullopt, "--wiring: " + reason};
    return {builder.Result(), {}};
}

std::string GpioWiringText(const TGpioWiring& wiring) {
    std::string text;
    const auto add = [&text](std::string_view signal, const std::string& pin) {
        text += (text.empty() ? "" : ",") + std::string(signal) + "=" + pin;
    };
    for (const auto& [line, name] :
         {std::pair{TLine::Vpp, "vpp"}, std::pair{TLine::Vdd, "vdd"},
          std::pair{TLine::Clock, "clock"}, std::pair{TLine::DataOut, "data"},
          std::pair{TLine::DataIn, "data-in"}})
        if (wiring.Of(line).Present())
            add(name, PinText(wiring.Of(line)));
    for (const TGpioHeld& held : wiring.Held)
        add("hold", PinText({held.Pin.Chip, held.Pin.Line, !held.High}));
    return text;
}

TGpioWiring GpioWiringOnChip(TGpioWiring wiring, const std::string& chip) {
    for (TGpioPin& pin : wiring.Lines)
        if (pin.Present())
            pin.Chip = chip;
    for (TGpioHeld& held : wiring.Held)
        held.Pin.Chip = chip;
    return wiring;
}

} // namespace tolvik

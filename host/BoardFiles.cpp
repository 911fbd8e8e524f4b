/*
 * Turns board descriptions, from a file or from one line of options, into a wiring or a message
 * saying why not. Both parsers cut their text into signal and value pairs and feed them to a
 * TWiringBuilder, which refuses bad entries one by one; Missing is asked only after the last
 * entry, when it is known what was left out. The first error ends the parse, and no partial wiring
 * is returned. LookUpBoard sits on top: it tries the presets, then finds and reads a file through
 * ReadBoardFile, then parses it.
 */
#include "host/BoardFiles.h"

#include "host/BitDelay.h"
#include "host/Boards.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tolvik {
namespace {

// The connector as the port's registers see it: outputs are the data pins
// 2-9 and the control pins 1, 14, 16, 17; inputs the status pins 10-13 and
// 15; 18-25 are ground.
bool IsOutputPin(int pin) {
    return IsDataPin(pin) || IsControlPin(pin);
}
bool IsInputPin(int pin) {
    return (pin >= 10 && pin <= 13) || pin == 15;
}

enum class TSignal { Vpp, Vdd, Clock, Data, DataIn, Hold };

struct TSignalName {
    std::string_view Name;
    TSignal Signal;
};
// Both "data" and "data-out" map to the same signal and so share one slot in Seen: giving both in
// a board is refused as given twice.
constexpr std::array<TSignalName, 7> SignalNames{{
    {"vpp", TSignal::Vpp},
    {"vdd", TSignal::Vdd},
    {"clock", TSignal::Clock},
    {"data", TSignal::Data},
    {"data-out", TSignal::Data},
    {"data-in", TSignal::DataIn},
    {"hold", TSignal::Hold},
}};

std::optional<TSignal> SignalNamed(std::string_view name) {
    for (const TSignalName& s : SignalNames)
        if (s.Name == name)
            return s.Signal;
    return std::nullopt;
}

// Hold has no line of its own. Add handles it before coming here, so the shared return at the end
// matters only for DataIn.
TLine LineOf(TSignal signal) {
    switch (signal) {
    case TSignal::Vpp:
        return TLine::Vpp;
    case TSignal::Vdd:
        return TLine::Vdd;
    case TSignal::Clock:
        return TLine::Clock;
    case TSignal::Data:
        return TLine::DataOut;
    case TSignal::DataIn:
    case TSignal::Hold:
        break;
    }
    return TLine::DataIn;
}

struct TPinMark {
    int Pin = 0;
    bool Slash = false;
};

// Dropping '\r' as well as blanks lets a file with CR LF lines parse like one with LF alone.
std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return std::string(text.substr(first, last - first + 1));
}

// Takes "/5" as pin 5 with the slash set. The limit of three digits keeps std::stoi from
// overflowing; whether the number is a usable pin is left to CheckPin, so 999 passes here and is
// refused there.
std::optional<TPinMark> ParsePin(std::string_view text) {
    TPinMark mark;
    if (!text.empty() && text.front() == '/') {
        mark.Slash = true;
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 3 ||
        !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    mark.Pin = std::stoi(std::string(text));
    return mark;
}

// Entries applied one by one, each refused with its reason; what the
// wiring as a whole still lacks is checked at the end.
class TWiringBuilder {
public:
    // The reason an entry is refused, or empty.
    std::string Add(std::string_view signalName, std::string_view value, const std::string& where) {
        // The bit delay is taken out before the signal lookup because its value is a number of
        // microseconds, which the pin checks would refuse.
        if (signalName == BitDelayKey)
            return AddBitDelay(value, where);
        const std::optional<TSignal> signal = SignalNamed(signalName);
        if (!signal)
            return "unknown signal '" + std::string(signalName) +
                   "' (vpp, vdd, clock, data, data-in, hold)";
        // No wire is set, but the place is recorded, so a later vdd entry with a pin is refused as
        // given twice.
        if (*signal == TSignal::Vdd && (value == "none" || value == "-")) {
            Seen[static_cast<std::size_t>(*signal)] = where;
            return {};
        }
        std::vector<TPinMark> pins;
        std::size_t start = 0;
        // Splits at each '+': "14+17" gives 14, then starts again at 3 and gives 17. Without a
        // further '+', plus is npos and substr takes the rest of the text. "14+" leaves an empty
        // last piece, which ParsePin refuses.
        while (true) {
            const std::size_t plus = value.find('+', start);
            const std::optional<TPinMark> pin = ParsePin(value.substr(start, plus - start));
            if (!pin)
                return "'" + std::string(value) +
                       "' is not a pin: a number, '/' before it for a line the board inverts";
            pins.push_back(*pin);
            if (plus == std::string_view::npos)
                break;
            start = plus + 1;
        }
        if (pins.size() > 2)
            return "a line takes at most two pins";
        if (pins.size() == 2 && (*signal == TSignal::DataIn || *signal == TSignal::Hold))
            return std::string(signalName) + " takes one pin";
        // This has to come before PinUser is indexed below: CheckPin limits a pin to 1-17, while
        // ParsePin lets through numbers far beyond the array's 26 entries.
        for (const TPinMark& pin : pins) {
            if (const std::string reason = CheckPin(*signal, signalName, pin.Pin); !reason.empty())
                return reason;
        }
        // Comparing IsDataPin alone is enough. Two pins get this far only for an output line, and
        // CheckPin has passed them, so one that is not a data pin is a control pin. "2+14" is
        // refused, "14+17" passes.
        if (pins.size() == 2 && IsDataPin(pins[0].Pin) != IsDataPin(pins[1].Pin))
            return "pins " + std::to_string(pins[0].Pin) + " and " + std::to_string(pins[1].Pin) +
                   " sit in different registers: a line's two pins must both be data pins (2-9) "
                   "or both control pins (1, 14, 16, 17)";
        if (pins.size() == 2 && pins[0].Pin == pins[1].Pin)
            return "pin " + std::to_string(pins[0].Pin) + " given twice";
        const auto index = static_cast<std::size_t>(*signal);
        // Hold may be repeated, up to MaxHeldPins times; every other signal is given once.
        if (*signal != TSignal::Hold && !Seen[index].empty())
            return std::string(signalName) + " given twice (first " + Seen[index] + ")";
        // The last check shared by all signals. A pin can serve one entry only, whether as a line
        // or as a held pin, and the message names the entry that took it first.
        for (const TPinMark& pin : pins)
            if (!PinUser[pin.Pin].empty())
                return "pin " + std::to_string(pin.Pin) + " is already " + PinUser[pin.Pin];
        if (*signal == TSignal::Hold) {
            if (HeldCount == MaxHeldPins)
                return "at most " + std::to_string(MaxHeldPins) + " held pins";
            // The slash turns into a level here: "hold /7" stores pin 7 with High false, "hold 7"
            // stores it with High true.
            Wiring.Held[HeldCount++] = {static_cast<std::uint8_t>(pins[0].Pin), !pins[0].Slash};
        } else {
            // The first pin and its second, if there is one, each keep their own inversion, so
            // "/14+17" inverts pin 14 alone.
            TPinWire& wire = Wiring.Of(LineOf(*signal));
            wire.Pin = static_cast<std::uint8_t>(pins[0].Pin);
            wire.Inverted = pins[0].Slash;
            if (pins.size() == 2) {
                wire.Pin2 = static_cast<std::uint8_t>(pins[1].Pin);
                wire.Inverted2 = pins[1].Slash;
            }
        }
        // Recorded only once the entry has been accepted, so a refused one leaves no trace in Seen
        // or PinUser.
        Seen[index] = where;
        for (const TPinMark& pin : pins)
            PinUser[pin.Pin] = std::string(signalName) + " (" + where + ")";
        return {};
    }

    // The reason the wiring as a whole is refused, or empty.
    std::string Missing() const {
        // Vdd is not in this list because a board may leave the target's power alone; an entry
        // "vdd none" and no vdd entry at all give the same wiring.
        static constexpr std::array<std::pair<TSignal, std::string_view>, 4> Needed{{
            {TSignal::Clock, "clock"},
            {TSignal::Data, "data"},
            {TSignal::DataIn, "data-in"},
            {TSignal::Vpp, "vpp"},
        }};
        for (const auto& [signal, name] : Needed)
            if (Seen[static_cast<std::size_t>(signal)].empty())
                return std::string(name) + " missing: a board needs vpp, clock, data and data-in";
        return {};
    }

    const TWiring& Result() const { return Wiring; }

private:
    // Not a signal: the board's own bit delay for fast runs, in us.
    static constexpr std::string_view BitDelayKey = "bit-delay";

    // Kept apart from Seen, which has slots for signals only. ParseBitDelay returns 0 for text it
    // refuses, and 0 in the wiring means that the board names no delay, so it must not be stored
    // as one.
    std::string AddBitDelay(std::string_view value, const std::string& where) {
        if (!BitDelaySeen.empty())
            return std::string(BitDelayKey) + " given twice (first " + BitDelaySeen + ")";
        const std::uint32_t us = ParseBitDelay(value);
        if (us == 0)
            return std::string(BitDelayKey) + " " + BitDelayRule() + ", not '" +
                   std::string(value) + "'";
        Wiring.BitDelayUs = us;
        BitDelaySeen = where;
        return {};
    }

    // Checks the direction as seen from the port: data-in needs a pin the port can read, and the
    // other signals, hold included, need one it can drive. The range comes first so that 18-25 are
    // reported as ground and not as the wrong direction.
    static std::string CheckPin(TSignal signal, std::string_view name, int pin) {
        const std::string number = std::to_string(pin);
        if (pin < 1 || pin > 17)
            return "pin " + number +
                   " is out of range: signals sit on pins 1-17 (18-25 are ground)";
        if (signal == TSignal::DataIn) {
            if (!IsInputPin(pin))
                return "pin " + number +
                       " is an output of the port: data-in must be one of 10, 11, 12, 13, 15";
        } else if (!IsOutputPin(pin)) {
            return "pin " + number + " is an input of the port (10-13, 15): it cannot drive " +
                   std::string(name);
        }
        return {};
    }

    TWiring Wiring{};
    std::size_t HeldCount = 0;
    // An empty string means not given yet, which works because both parsers pass a place that is
    // not empty. The six slots match the six values of TSignal; a new signal needs another.
    std::array<std::string, 6> Seen{};     // by TSignal: where it was given
    std::array<std::string, 26> PinUser{}; // by pin: the signal on it
    std::string BitDelaySeen;              // where bit-delay was given
};

} // namespace

// Goes through the text line by line, counting blank and comment lines too, so that the number in
// a message is the one an editor shows.
TWiringRead ParseWiringFile(std::string_view text, const std::string& source) {
    TWiringBuilder builder;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        // A last line without '\n' ends at text.size(). That puts start one past the size and ends
        // the loop. Text that ends in '\n' gives one more, empty line, which is skipped.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        line = line.substr(0, line.find('#'));
        const std::string entry = Trim(line);
        if (entry.empty())
            continue;
        std::string signal;
        std::string value;
        // An '=' anywhere picks the first form, and both sides are trimmed, so "clock = 3" and
        // "clock=3" read the same.
        if (const auto eq = entry.find('='); eq != std::string::npos) {
            signal = Trim(std::string_view(entry).substr(0, eq));
            value = Trim(std::string_view(entry).substr(eq + 1));
        } else {
            std::istringstream words(entry);
            // A third word is joined on with a blank so that the check below refuses it: "clock 3
            // 4" gives the value "3 4". Dropping it here would accept the line as "clock 3".
            words >> signal >> value;
            std::string extra;
            if (words >> extra)
                value += ' ' + extra;
        }
        const std::string where = "line " + std::to_string(lineNumber);
        std::string reason = signal.empty() || value.empty() || value.find(' ') != std::string::npos
                                 ? "expected a signal and a pin, as in 'clock 3'"
                                 : builder.Add(signal, value, where);
        if (!reason.empty())
            return {std::nullopt, source + ":" + std::to_string(lineNumber) + ": " + reason};
    }
    if (const std::string reason = builder.Missing(); !reason.empty())
        return {std::nullopt, source + ": " + reason};
    return {builder.Result(), {}};
}

// Unlike in a file, an empty entry is an error here, since it has no '='. Both empty text and a
// trailing comma are therefore refused. With no line numbers to point to, the entry itself in
// quotes serves as the place.
TWiringRead ParseWiringOption(std::string_view text) {
    TWiringBuilder builder;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string entry = Trim(text.substr(start, end - start));
        start = end + 1;
        const auto eq = entry.find('=');
        std::string reason =
            eq == std::string::npos
                ? "expected SIGNAL=PIN, as in clock=3"
                : builder.Add(Trim(std::string_view(entry).substr(0, eq)),
                              Trim(std::string_view(entry).substr(eq + 1)), "'" + entry + "'");
        if (!reason.empty())
            return {std::nullopt, "--wiring '" + entry + "': " + reason};
    }
    if (const std::string reason = builder.Missing(); !reason.empty())
        return {std::nullopt, "--wiring: " + reason};
    return {builder.Result(), {}};
}

std::string UserBoardFolder() {
    // Only an absolute path counts. A relative or empty XDG_CONFIG_HOME is passed over and HOME is
    // tried.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/')
        return std::string(config) + "/tolvik/boards";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        return std::string(home) + "/.config/tolvik/boards";
    return {};
}

// A folder that is missing or not set gives an empty list, not an error. Files whose names start
// with '.' are left out, and sorting is needed because a directory is read in no set order.
std::vector<std::string> UserBoardNames() {
    std::vector<std::string> names;
    const std::string folder = UserBoardFolder();
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_directory(folder, ec))
        return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && !entry.path().filename().string().starts_with('.'))
            names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

TBoardFileText ReadBoardFile(const std::string& nameOrPath, std::string_view kind) {
    std::string path = nameOrPath;
    std::error_code ec;
    // A bare name is looked for in the user's folder first and then as a file in the current
    // directory, so the folder wins when both have it. A name with a '/' skips this search and is
    // opened as given.
    if (nameOrPath.find('/') == std::string::npos) {
        const std::string folder = UserBoardFolder();
        const std::string inFolder = folder.empty() ? std::string() : folder + "/" + nameOrPath;
        if (!inFolder.empty() && std::filesystem::is_regular_file(inFolder, ec))
            path = inFolder;
        else if (!std::filesystem::exists(nameOrPath, ec))
            return {{},
                    {},
                    "unknown " + std::string(kind) + " '" + nameOrPath +
                        "': not a preset ('tolvik-cli "
                        "boards' lists them), nor a file in " +
                        (folder.empty() ? std::string("the board folder") : folder) +
                        ", nor a file here"};
    }
    // A folder opens as a stream that reads nothing: said as what it is,
    // not as a board file without lines.
    if (std::filesystem::is_directory(path, ec))
        return {{}, {}, path + ": " + std::strerror(EISDIR) + " (a board file is wanted)"};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {{}, {}, path + ": " + std::strerror(errno)};
    std::ostringstream text;
    text << in.rdbuf();
    return {path, text.str(), {}};
}

TBoardLookup LookUpBoard(const std::string& nameOrPath) {
    // A preset wins over a file of the same name. A user's own file called "noppp" can still be
    // reached by a path such as "./noppp", because the '/' skips the presets.
    if (nameOrPath.find('/') == std::string::npos) {
        if (const TBoard* preset = FindBoardPreset(nameOrPath))
            return {TBoardChoice{preset->Name, preset->Note, preset->Wiring}, {}};
    }
    const TBoardFileText file = ReadBoardFile(nameOrPath, "board");
    if (!file.Error.empty())
        return {std::nullopt, file.Error};
    // Passing the path that was found, not the name that was typed, makes a parse error point at
    // the file actually read.
    const TWiringRead read = ParseWiringFile(file.Text, file.Path);
    if (!read.Wiring)
        return {std::nullopt, read.Error};
    return {TBoardChoice{nameOrPath, "from " + file.Path, *read.Wiring}, {}};
}

} // namespace tolvik

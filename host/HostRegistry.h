#pragma once

#include "host/ProgrammingLines.h"
#include "timing/Clock.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvik {

// A host opened for one command: its lines, how the lines reach the chip
// (for the pin test), and what a stop signal may do to them.
class TOpenHost {
public:
    virtual ~TOpenHost() = default;
    virtual TProgrammingLines& Lines() = 0;
    // The board as the user chose it: the preset's name, the file's, or
    // "--wiring".
    virtual std::string BoardName() const = 0;
    // Where the line leaves the host at that line level, for the user to
    // probe ("GPIO17 (gpiochip0 line 17) high"); empty when the board does
    // not switch the line.
    virtual std::string PinText(TLine line, bool lineHigh) const = 0;
    // What a second stop signal does to the lines; null where the host has
    // no safe way there and releases them on the way out instead.
    virtual const TEmergencyRelease* EmergencyRelease() const { return nullptr; }
    // Sends whatever is still queued after the lines were released; the
    // reason when the host failed on the way (an adapter unplugged).
    virtual std::string Finish() { return {}; }
    // The clock the lines run on where the host keeps its own (an FTDI bus:
    // its bytes at the rate set), for whatever records them to stamp by:
    // such a host queues the changes and holds, so the time of the calls
    // says nothing of when the chip saw them. Null: the front end's clock.
    virtual TClock* LineClock() { return nullptr; }
};

// What a front end asks a host to open.
struct THostRequest {
    std::string Argument;    // after "NAME:" in --host: the GPIO chip, the adapter
    std::string Board;       // --board: one of the host's presets, or a file of its wiring
    std::string Wiring;      // --wiring: the host's wiring as one line
    TClock* Clock = nullptr; // what the holds wait on, for a host that waits by a clock
};

enum class THostRefusal {
    None,
    BadInput, // the request does not hold (a board or wiring that does not parse)
    NoAccess, // the hardware is absent, busy or not permitted, or not in this build
};

struct THostOpen {
    std::unique_ptr<TOpenHost> Host;
    THostRefusal Refusal = THostRefusal::None;
    std::string Error; // what is missing and what to do, when Host is null
};

// A board preset as `boards` lists it.
struct THostBoardListing {
    std::string Name;
    std::string Pins; // the wiring as its host's --wiring text
    std::string Note;
};

// One kind of host as the front ends offer it.
class THostEntry {
public:
    virtual ~THostEntry() = default;
    // The name --host takes: "lpt", "gpio", "ftdi".
    virtual std::string_view Name() const = 0;
    // One line for lists: what the host drives and through what.
    virtual std::string_view Summary() const = 0;
    // What --host NAME:ARG takes after the colon, for the usage text.
    virtual std::string_view ArgumentHelp() const = 0;
    // The same as one word for advice ("CHIP", "ADAPTER"); empty for a host
    // that takes none.
    virtual std::string_view ArgumentName() const { return {}; }
    virtual std::vector<THostBoardListing> Boards() const = 0;
    virtual bool HasBoard(std::string_view name) const = 0;
    // The files in the user's board folder (UserBoardFolder) that hold this
    // host's kind of wiring, by file name, with their wiring as Pins; Open
    // takes them by path. Files of other hosts and broken ones are left out.
    virtual std::vector<THostBoardListing> UserBoards() const { return {}; }
    // What the host's own setting (the ARG of --host NAME:ARG) is called
    // where a window offers it ("GPIO chip"), and what leaving it empty
    // means; empty for a host without one (the parallel port's is --port).
    virtual std::string_view SettingName() const { return {}; }
    virtual std::string_view SettingDefault() const { return {}; }
    // Why this build cannot drive the host; empty when it can.
    virtual std::string_view Unavailable() const { return {}; }
    // The parallel port is opened by the front ends themselves (its back
    // ends, the simulated chip and the register trace sit under it); every
    // other host opens here.
    virtual bool IsParallelPort() const { return false; }
    virtual THostOpen Open(const THostRequest& request) const = 0;
};

// --host NAME[:ARG]. The name is checked by the caller against the hosts of
// the build.
struct THostSpec {
    std::string Name;
    std::string Argument;
};
THostSpec ParseHostSpec(std::string_view text);

// The host that --host and --board choose between them, as both front ends
// take them: the one --host names, else the one whose preset --board names,
// else the parallel port. Error (and no Host) for a name not among the
// hosts, a preset of another host than --host names, or an argument given to
// the parallel port; a host this build lacks is chosen (it refuses to open).
struct THostSelection {
    const THostEntry* Host = nullptr;
    std::string Argument;
    std::string Error;
};
THostSelection SelectHost(std::span<const THostEntry* const> hosts, std::string_view hostOption,
                          std::string_view board);

// The refusal of a host that did not open, as both front ends say it: the
// host's name and its reason (what is missing and what to do).
std::string NoHostAccessText(std::string_view hostName, const std::string& reason);
// A host that failed after it opened (an adapter unplugged), as both front
// ends say it.
std::string HostFailedText(std::string_view hostName, const std::string& error);
// A host that failed only as it closed, letting go of its lines (switching
// hosts, closing the window): the lines may be left as last driven.
std::string HostFailedAtCloseText(std::string_view hostName, const std::string& error);
// Where a device check's advice sends the user to choose the lines: what
// carries them and where they are chosen. The command line's: "the port
// (--port 1)" on the parallel port; on another host the host, its own
// setting (the argument given, else the word for it) and the board as the
// host names it (BoardName): "the gpio host (--host gpio:CHIP and --board
// gpio2pic)", "the ftdi host (--host ftdi:serial=A9 and --wiring)".
std::string CommandLineHostHint(const THostEntry& host, std::string_view argument,
                                std::string_view boardName, int lptNumber);
// The window's: "the port (LPT 1 in Options)", "the gpio host (the host and
// board in Options)".
std::string WindowHostHint(const THostEntry& host, int lptNumber);
// A parallel-port back end asked for on another host.
std::string BackendOnOtherHostText(std::string_view hostName);
// The first status panel of a window on a host other than the parallel
// port: "gpio host, board gpio2pic".
std::string HostStatusText(std::string_view hostName, const std::string& board);
// The same panel while the host chosen has not opened: "gpio host not open".
std::string HostClosedStatusText(std::string_view hostName);
// Beside a window's field for the host's own setting, what leaving it empty
// means: "empty: the board's own".
std::string SettingDefaultNote(const THostEntry& host);

// The hosts of a build, the parallel port first. FindHost and HostOfBoard
// look in the list given.
const THostEntry* FindHost(std::span<const THostEntry* const> hosts, std::string_view name);
// The host whose preset the board is (a preset implies its host); null
// when none has one of that name.
const THostEntry* HostOfBoard(std::span<const THostEntry* const> hosts, std::string_view board);

// A host this build does not carry: listed, with no presets, and refusing
// to open with the reason given (NoAccess).
class TAbsentHost final : public THostEntry {
public:
    TAbsentHost(std::string_view name, std::string_view summary, std::string_view reason)
        : Name_(name), Summary_(summary), Reason(reason) {}
    std::string_view Name() const override { return Name_; }
    std::string_view Summary() const override { return Summary_; }
    std::string_view ArgumentHelp() const override { return {}; }
    std::vector<THostBoardListing> Boards() const override { return {}; }
    bool HasBoard(std::string_view) const override { return false; }
    std::string_view Unavailable() const override { return Reason; }
    THostOpen Open(const THostRequest&) const override;

private:
    std::string_view Name_;
    std::string_view Summary_;
    std::string_view Reason;
};

} // namespace tolvik

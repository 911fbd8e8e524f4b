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
    virtual std::vector<THostBoardListing> Boards() const = 0;
    virtual bool HasBoard(std::string_view name) const = 0;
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

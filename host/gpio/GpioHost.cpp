#include "host/gpio/GpioHost.h"

#include "host/BoardFiles.h"

#include "host/gpio/GpioBoards.h"
#include "host/gpio/GpioLines.h"

namespace tolvik {
namespace {

class TOpenGpioHost final : public TOpenHost {
public:
    TOpenGpioHost(std::unique_ptr<TGpioLines> lines, std::string boardName)
        : Gpio(std::move(lines)), Board(std::move(boardName)) {}
    TProgrammingLines& Lines() override { return *Gpio; }
    std::string BoardName() const override { return Board; }
    std::string PinText(TLine line, bool lineHigh) const override {
        const TGpioWiring& wiring = Gpio->Wiring();
        const TGpioPin& pin = line == TLine::DataIn && wiring.SharedData()
                                  ? wiring.Of(TLine::DataOut)
                                  : wiring.Of(line);
        if (!pin.Present())
            return {};
        return pin.Chip + " line " + pin.Line + ((lineHigh != pin.ActiveLow) ? " high" : " low");
    }
    const TEmergencyRelease* EmergencyRelease() const override { return &Gpio->EmergencyRelease(); }

private:
    std::unique_ptr<TGpioLines> Gpio;
    std::string Board;
};

class TGpioHostEntry final : public THostEntry {
public:
    std::string_view Name() const override { return "gpio"; }
    std::string_view Summary() const override {
        return "GPIO lines of a single-board computer, through the kernel's GPIO character "
               "device (libgpiod)";
    }
    std::string_view ArgumentHelp() const override {
        return "CHIP, the chip every line of the board is on: a path, name, number or label";
    }
    std::string_view ArgumentName() const override { return "CHIP"; }
    std::vector<THostBoardListing> Boards() const override {
        std::vector<THostBoardListing> boards;
        for (const TGpioBoard& preset : GpioBoardPresets())
            boards.push_back({preset.Name, GpioWiringText(preset.Wiring), preset.Note});
        return boards;
    }
    bool HasBoard(std::string_view name) const override {
        return FindGpioBoardPreset(name) != nullptr;
    }
    std::vector<THostBoardListing> UserBoards() const override {
        std::vector<THostBoardListing> boards;
        const std::string folder = UserBoardFolder();
        for (const std::string& name : UserBoardNames()) {
            const TGpioBoardLookup board = LookUpGpioBoard(folder + "/" + name);
            if (board.Board)
                boards.push_back({name, GpioWiringText(board.Board->Wiring), board.Board->Note});
        }
        return boards;
    }
    std::string_view SettingName() const override { return "GPIO chip"; }
    std::string_view SettingDefault() const override { return "the board's own"; }

    THostOpen Open(const THostRequest& request) const override {
        THostOpen open;
        std::optional<TGpioWiring> wiring;
        std::string boardName = "--wiring";
        if (!request.Wiring.empty()) {
            TGpioWiringRead read = ParseGpioWiringOption(request.Wiring);
            wiring = std::move(read.Wiring);
            open.Error = std::move(read.Error);
        } else {
            boardName = request.Board.empty() ? std::string(GpioBoardPresets().front().Name)
                                              : request.Board;
            TGpioBoardLookup board = LookUpGpioBoard(boardName);
            if (board.Board)
                wiring = std::move(board.Board->Wiring);
            open.Error = std::move(board.Error);
        }
        if (!wiring) {
            open.Refusal = THostRefusal::BadInput;
            return open;
        }
        if (!request.Argument.empty())
            wiring = GpioWiringOnChip(std::move(*wiring), request.Argument);
        std::unique_ptr<TGpioLines> lines = TGpioLines::Open(*wiring, *request.Clock, &open.Error);
        if (!lines) {
            open.Refusal = THostRefusal::NoAccess;
            return open;
        }
        open.Error.clear();
        open.Host = std::make_unique<TOpenGpioHost>(std::move(lines), std::move(boardName));
        return open;
    }
};

} // namespace

const THostEntry& GpioHostEntry() {
    static const TGpioHostEntry entry;
    return entry;
}

} // namespace tolvik

// Every call of libgpiod's v1 API (Debian 12's libgpiod 1.6) is in this
// file, so that the v2 API of newer systems is one more file beside it.
#include "host/gpio/GpioAccess.h"

#include <gpiod.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <vector>

namespace tolvik {
namespace {

struct TChipCloser {
    void operator()(gpiod_chip* chip) const noexcept { gpiod_chip_close(chip); }
};
using TChipHandle = std::unique_ptr<gpiod_chip, TChipCloser>;

std::string Reason(int error) {
    return std::strerror(error);
}

std::optional<unsigned> Offset(const std::string& line) {
    unsigned offset = 0;
    const char* end = line.data() + line.size();
    const auto [at, ec] = std::from_chars(line.data(), end, offset);
    if (ec != std::errc() || at != end)
        return std::nullopt;
    return offset;
}

int Flags(const TGpioRequest& request) {
    int flags = request.ActiveLow ? GPIOD_LINE_REQUEST_FLAG_ACTIVE_LOW : 0;
    if (request.Direction == TGpioDirection::OpenDrain)
        flags |= GPIOD_LINE_REQUEST_FLAG_OPEN_DRAIN;
    return flags;
}

class TGpiodLineSet final : public TGpioLineSet {
public:
    ~TGpiodLineSet() override { Release(); }

    void Set(std::size_t index, bool level) override {
        gpiod_line_set_value(Lines[index].Line, level ? 1 : 0);
    }
    bool Get(std::size_t index) override { return gpiod_line_get_value(Lines[index].Line) == 1; }

    // libgpiod v1 turns a line around with one GPIOHANDLE_SET_CONFIG ioctl
    // on the request's descriptor, its arguments on the stack.
    void ToInputs() const noexcept override {
        for (const THeld& held : Lines)
            if (held.Line != nullptr)
                gpiod_line_set_direction_input(held.Line);
    }

    void Release() noexcept override {
        for (THeld& held : Lines) {
            if (held.Line == nullptr)
                continue;
            gpiod_line_set_direction_input(held.Line);
            gpiod_line_release(held.Line);
            held.Line = nullptr;
        }
    }

    // The line, or the reason it cannot be had.
    std::string Take(const TGpioRequest& request, const char* consumer) {
        const std::string where = request.Role + ": GPIO " + request.Chip + ":" + request.Line;
        gpiod_chip* chip = ChipNamed(request.Chip);
        if (chip == nullptr) {
            const int error = errno;
            return request.Role + ": GPIO chip " + request.Chip + ": " + Reason(error) +
                   (error == EACCES ? " (the GPIO chips are open to the gpio group)" : "");
        }
        gpiod_line* line = nullptr;
        if (const std::optional<unsigned> offset = Offset(request.Line)) {
            if (*offset >= gpiod_chip_num_lines(chip))
                return where + ": no such line (the chip has " +
                       std::to_string(gpiod_chip_num_lines(chip)) + ")";
            line = gpiod_chip_get_line(chip, *offset);
        } else {
            line = gpiod_chip_find_line(chip, request.Line.c_str());
        }
        if (line == nullptr)
            return where + ": " +
                   (errno == ENOENT ? std::string("no line of that name") : Reason(errno));
        const gpiod_line_request_config config{
            consumer, GPIOD_LINE_REQUEST_DIRECTION_INPUT,
            request.ActiveLow ? GPIOD_LINE_REQUEST_FLAG_ACTIVE_LOW : 0};
        if (gpiod_line_request(line, &config, 0) != 0) {
            const int error = errno;
            std::string text = where + ": " + Reason(error);
            if (const char* user = gpiod_line_consumer(line); user != nullptr && *user != '\0')
                text += " (held by \"" + std::string(user) + "\")";
            return text;
        }
        Lines.push_back({line, request.Direction, Flags(request), request.Initial, where});
        return {};
    }

    // Every output to its level, now that every line is held.
    std::string Drive() {
        for (const THeld& held : Lines) {
            if (held.Direction == TGpioDirection::Input)
                continue;
            if (gpiod_line_set_config(held.Line, GPIOD_LINE_REQUEST_DIRECTION_OUTPUT, held.Flags,
                                      held.Initial ? 1 : 0) != 0)
                return held.Where + ": cannot be made an output: " + Reason(errno);
        }
        return {};
    }

private:
    struct THeld {
        gpiod_line* Line;
        TGpioDirection Direction;
        int Flags;
        bool Initial;
        std::string Where;
    };

    // Each chip opened once, by path, name, number or label.
    gpiod_chip* ChipNamed(const std::string& name) {
        for (const auto& [chipName, chip] : Chips)
            if (chipName == name)
                return chip.get();
        TChipHandle chip(gpiod_chip_open_lookup(name.c_str()));
        if (!chip) {
            if (errno == 0)
                errno = ENOENT;
            return nullptr;
        }
        Chips.emplace_back(name, std::move(chip));
        return Chips.back().second.get();
    }

    // Declared first so that the lines are released before their chips close.
    std::vector<std::pair<std::string, TChipHandle>> Chips;
    std::vector<THeld> Lines;
};

} // namespace

TGpioOpen OpenGpioLines(std::span<const TGpioRequest> requests, const char* consumer) {
    auto lines = std::make_unique<TGpiodLineSet>();
    for (const TGpioRequest& request : requests) {
        errno = 0;
        if (std::string error = lines->Take(request, consumer); !error.empty())
            return {nullptr, std::move(error)};
    }
    if (std::string error = lines->Drive(); !error.empty())
        return {nullptr, std::move(error)};
    return {std::move(lines), {}};
}

} // namespace tolvik

#include "host/ftdi/FtdiAdapter.h"

#include <array>
#include <charconv>

namespace tolvik {

namespace {

std::optional<std::uint16_t> HexId(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X"))
        text.remove_prefix(2);
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 0xFFFF)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

} // namespace

std::optional<TFtdiSelector> ParseFtdiSelector(std::string_view text, std::string* error) {
    const std::string given(text);
    const auto refuse = [&](const std::string& why) -> std::optional<TFtdiSelector> {
        if (error)
            *error = "--host ftdi" + given + ": " + why;
        return std::nullopt;
    };
    TFtdiSelector selector;
    if (text.empty())
        return selector;
    if (text.front() != ':')
        return refuse("expected ':' after ftdi");
    text.remove_prefix(1);
    if (text.starts_with("serial=")) {
        selector.Serial = std::string(text.substr(7));
        if (selector.Serial.empty())
            return refuse("the serial number is empty");
        return selector;
    }
    if (text.starts_with("desc=")) {
        selector.Description = std::string(text.substr(5));
        if (selector.Description.empty())
            return refuse("the description is empty");
        return selector;
    }
    std::array<std::string_view, 3> fields{};
    std::size_t count = 0;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t colon = std::min(text.find(':', start), text.size());
        if (count == fields.size())
            return refuse("expected VID:PID or VID:PID:INDEX");
        fields[count++] = text.substr(start, colon - start);
        start = colon + 1;
    }
    if (count < 2)
        return refuse(
            "expected VID:PID (hexadecimal, as lsusb shows them), serial=... or desc=...");
    selector.Vendor = HexId(fields[0]);
    selector.Product = HexId(fields[1]);
    if (!selector.Vendor || !selector.Product)
        return refuse("'" + std::string(fields[0]) + ":" + std::string(fields[1]) +
                      "' is not a hexadecimal VID:PID");
    if (count == 3) {
        const std::string_view index = fields[2];
        const auto [end, ec] =
            std::from_chars(index.data(), index.data() + index.size(), selector.Index);
        if (index.empty() || ec != std::errc() || end != index.data() + index.size())
            return refuse("'" + std::string(index) + "' is not an index (0 for the first)");
    }
    return selector;
}

const TFtdiChipFacts& FtdiChipFacts(TFtdiChip chip) {
    static constexpr std::array<TFtdiChipFacts, 7> Facts{{
        {"FT232R", 128, 16, 1'000'000},
        {"FT2232C", 128, 16, 1'000'000},
        {"FT232H", 1024, 5, 1'000'000},
        {"FT2232H", 4096, 5, 1'000'000},
        {"FT4232H", 2048, 5, 1'000'000},
        {"FT230X", 512, 16, 1'000'000},
        {"FTDI chip", 128, 16, 1'000'000},
    }};
    return Facts[static_cast<std::size_t>(chip)];
}

} // namespace tolvik

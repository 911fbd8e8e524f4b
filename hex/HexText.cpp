#include "hex/HexProgrammer.h"

#include <cmath>
#include <cstdio>

namespace tolvik {

const char* const NotIntelHexText = "ERROR  ! \n\rThis file not Intel hex file";
const char* const ChecksumErrorText = "Check sum error !";

namespace {
// The two hints on the hardware that follow every verify error.
const char* const VerifyHint1 = "\n\r1. แรงดันไฟที่บอร์ดเท่ากับ 4.8-5.5 V หรือไม่\n\r";
const char* const VerifyHint2 = "2. พอร์ต RB3 RB6 RB7  ต่อกับโหลดอื่นๆหรือไม่ \n\r";
} // namespace

std::string PortStatusText(std::int32_t number, std::uint16_t base) {
    char text[48];
    std::snprintf(text, sizeof text, "Current LPT Port :%d  (%03XH)", static_cast<int>(number),
                  static_cast<unsigned>(base));
    return text;
}

std::string CompletionText(std::int32_t wordTotal) {
    return "Down load data " + std::to_string(wordTotal) + " words complete";
}

std::string VerifyErrorText(std::uint16_t address) {
    char head[48];
    std::snprintf(head, sizeof head, "Verify error ! at Address %04XH\n\r",
                  static_cast<unsigned>(address));
    return std::string(head) + VerifyHint1 + VerifyHint2;
}

std::string FileTooLongText() {
    return "ERROR  ! \n\rThis file is longer than " + std::to_string(HexBufferSize) +
           " characters, the most TOLVIK can hold";
}

std::uint32_t HexFieldValue(const char* text, int length) {
    std::uint32_t value = 0;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        std::uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<std::uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<std::uint32_t>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<std::uint32_t>(c - 'a' + 10);
        else
            break;
        value = value * 16 + digit;
    }
    return value;
}

int ProgressPercent(std::uint16_t wordsWritten, std::int32_t wordTotal) {
    const std::int32_t divisor = wordTotal - 1;
    if (divisor == 0)
        return 100;
    // nearbyint rounds in the default mode, to nearest with halves to even.
    const double percent = std::nearbyint(double(wordsWritten) * 100.0 / double(divisor));
    if (!(percent > 0.0))
        return 0;
    if (percent > 100.0)
        return 100;
    return static_cast<int>(percent);
}

} // namespace tolvik

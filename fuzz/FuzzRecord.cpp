// The record reader alone: StartRecord at an arbitrary HexPos of an
// arbitrary text, on a simulated chip already in programming mode. Input:
// two bytes, little-endian, whose low 15 bits choose HexPos and whose top
// bit picks the PIC16F877A, then the text.

#include "fuzz/FuzzSupport.h"
#include "tests/reliability/RunRig.h"

#include <algorithm>
#include <cstring>
#include <string_view>

using namespace tolvik;
using namespace tolvik::reliability;
using tolvik::fuzz::Require;

namespace {

// Two and four characters by the conversion rule.
unsigned Pair(const char* p) {
    return FieldValue(std::string_view(p, 2));
}

unsigned Quad(const char* p) {
    return FieldValue(std::string_view(p, 4));
}

// CP1:CP0 of the 877 at bits 13:12 and 5:4 (11 is off); CP of the 877A at bit 13.
bool ProtectsCode(TSimChip chip, unsigned word) {
    if (chip == TSimChip::PIC16F877)
        return (word & 0x3030) != 0x3030;
    return (word & 0x2000) == 0;
}

// What StartRecord must do with the record whose ':' stands at start.
struct TRecordExpectation {
    enum class TKind { NotIntelHex, Completed, Skipped, VerifyError, ChecksumError, Written };
    TKind Kind;
    std::int32_t EndPos; // HexPos on return; -1 where not predicted
};

TRecordExpectation Expect(const char* text, std::int32_t last, std::int32_t start, bool colon,
                          TSimChip chip) {
    using TKind = TRecordExpectation::TKind;
    if (!colon)
        return {TKind::NotIntelHex, start};
    // Reads run from start + 1 up to the last character at most.
    if (start < -1 || start + 8 > last)
        return {TKind::NotIntelHex, -1};
    const char* r = text + start; // r[k] is offset k of the record
    const unsigned words = Pair(r + 1) / 2;
    if (words == 0)
        return {TKind::Completed, start + 8};
    if (r[7] != '0' || r[8] != '0') {
        for (std::int32_t i = start + 9; i <= last; ++i)
            if (text[i] == ':')
                return {TKind::Skipped, i - 1};
        return {TKind::Skipped, last};
    }
    const unsigned wordAddress = (Quad(r + 3) & 0xFFFF) / 2;
    unsigned sum = Pair(r + 1) + Pair(r + 3) + Pair(r + 5);
    // The configuration word as the chip holds it: the 877 programs it
    // without erase (old AND new), the 877A erases it first.
    unsigned config = 0x3FFF;
    const unsigned implemented = fuzz::ImplementedConfigBits(chip);
    for (unsigned i = 0; i < words; ++i) {
        const std::int32_t at = start + 9 + 4 * static_cast<std::int32_t>(i);
        if (at + 3 > last)
            return {TKind::NotIntelHex, -1};
        const unsigned low = Pair(text + at);
        const unsigned high = Pair(text + at + 2);
        sum += low + high;
        // A blank chip takes any 14-bit word; a wider one never reads back.
        const unsigned word = high * 256 + low;
        if (wordAddress < 0x2000 && word > 0x3FFF)
            return {TKind::VerifyError, at + 3};
        // A word that turns code protection on is held back until the end
        // of the run: neither written nor read back here.
        if (wordAddress == 0x2007 && !ProtectsCode(chip, word)) {
            config = chip == TSimChip::PIC16F877 ? (config & word) : word;
            if ((config & implemented) != (word & implemented))
                return {TKind::VerifyError, at + 3};
        }
    }
    const std::int32_t checksumAt = start + 9 + 4 * static_cast<std::int32_t>(words);
    if (checksumAt + 1 > last)
        return {TKind::NotIntelHex, -1};
    sum += Pair(text + checksumAt);
    return {(sum & 0xFF) == 0 ? TKind::Written : TKind::ChecksumError, checksumAt + 2};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const unsigned choice = data[0] | (data[1] << 8);
    const std::size_t length = std::min<std::size_t>(size - 2, HexBufferSize);

    const bool isA = (choice & 0x8000) != 0;
    TRigOptions options;
    options.Variant = isA ? &PartNamed("PIC16F877A") : &PartNamed("PIC16F877");
    TRunRig rig(options);
    ProgrammerState& state = *rig.State;
    std::memcpy(state.HexBuffer.data(), data + 2, length);
    state.HexLast = static_cast<std::int32_t>(length) - 1;
    // From two before the text to two past its last character.
    const std::int32_t start = static_cast<std::int32_t>((choice & 0x7FFF) % (length + 4)) - 2;
    const bool inside = start >= 0 && start <= state.HexLast;
    state.HexPos = start;
    state.HexChar = inside ? state.HexBuffer[static_cast<std::size_t>(start)] : ':';
    state.WordTotal = 100;
    rig.Icsp->EnterProgramMode();

    const TRecordExpectation expected =
        Expect(state.HexBuffer.data(), state.HexLast, start, state.HexChar == ':',
               isA ? TSimChip::PIC16F877A : TSimChip::PIC16F877);
    {
        const fuzz::TPoisonBeyondText guard(state);
        rig.Programmer->StartRecord();
    }

    const auto& messages = rig.FrontEnd.Messages;
    Require(messages.size() <= 1, "one message at most");
    Require(state.StopRun == !messages.empty(), "the run stops exactly when a message is shown");
    Require(state.HexPos >= start, "HexPos never moves back");
    Require(state.HexPos <= std::max(start, state.HexLast + 1), "HexPos stays within the text");
    Require(!rig.FrontEnd.GaugeOutOfRange, "the gauge stays within 0..100");
    Require(rig.Chip->Violations().empty(), "the chip sees no timing or protocol violation");

    using TKind = TRecordExpectation::TKind;
    TMessageKind want{};
    bool silent = false;
    switch (expected.Kind) {
    case TKind::NotIntelHex:
        want = TMessageKind::NotIntelHex;
        break;
    case TKind::Completed:
        want = TMessageKind::Completion;
        break;
    case TKind::VerifyError:
        want = TMessageKind::VerifyError;
        break;
    case TKind::ChecksumError:
        want = TMessageKind::ChecksumError;
        break;
    case TKind::Skipped:
    case TKind::Written:
        silent = true;
        break;
    }
    if (silent)
        Require(messages.empty(), "a good record shows nothing");
    else
        Require(messages.size() == 1 && messages[0].first == want, "the record's message");
    if (expected.EndPos >= 0)
        Require(state.HexPos == expected.EndPos, "HexPos where the record leaves it");
    return 0;
}

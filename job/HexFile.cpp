#include "job/HexFile.h"

#include "job/ResultText.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace tolvik {
namespace {

struct TInputCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The text of a file or of standard input, read in chunks so that no more
// than the bound is ever held: false with the reason when it is larger.
bool ReadBounded(std::FILE* in, std::string& text, THexReadResult& result) {
    std::array<char, 65536> chunk{};
    while (true) {
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), in);
        text.append(chunk.data(), got);
        if (text.size() > MaxHexFileBytes) {
            result.Error = THexReadError::TooLarge;
            result.Detail = "larger than " + std::to_string(MaxHexFileBytes >> 20) +
                            " MiB, which no chip's HEX file comes near";
            return false;
        }
        if (got < chunk.size()) {
            if (std::ferror(in) != 0) {
                result.Error = THexReadError::FileError;
                result.Detail = std::strerror(errno);
                return false;
            }
            return true;
        }
    }
}

std::string LineText(const THexPlace& place) {
    return "line " + std::to_string(place.Line) + ": ";
}

} // namespace

THexReadResult ReadHexFile(const std::string& path) {
    THexReadResult result;
    std::string text;
    if (path == "-") {
        if (!ReadBounded(stdin, text, result))
            return result;
    } else {
        std::error_code ec;
        if (std::filesystem::is_directory(path, ec)) {
            result.Error = THexReadError::FileError;
            result.Detail = std::strerror(EISDIR);
            return result;
        }
        const std::unique_ptr<std::FILE, TInputCloser> in(std::fopen(path.c_str(), "rb"));
        if (!in) {
            result.Error = THexReadError::FileError;
            result.Detail = std::strerror(errno);
            return result;
        }
        if (!ReadBounded(in.get(), text, result))
            return result;
    }
    return ReadHexText(text);
}

THexReadResult ReadHexText(const std::string& text) {
    THexReadResult result;
    TChipImageText file = ParseChipImage(text, 0xFFFF, WidestParts());
    result.EndRecord = file.EndRecord;
    switch (file.Error) {
    case TIntelHexError::None:
        break;
    case TIntelHexError::NotIntelHex:
        result.Error = THexReadError::NotIntelHex;
        result.Detail = file.Detail;
        return result;
    case TIntelHexError::ChecksumError:
        result.Error = THexReadError::ChecksumError;
        result.Detail = file.Detail;
        return result;
    }
    const THexDoubts& doubts = file.Doubts;
    if (doubts.Conflict) {
        result.Error = THexReadError::Doubtful;
        result.Detail = LineText(*doubts.Conflict) + "byte address " +
                        WordText(doubts.Conflict->Address) +
                        " is given another value than an earlier record gave it";
        return result;
    }
    if (doubts.SplitWord) {
        result.Error = THexReadError::Doubtful;
        result.Detail = LineText(*doubts.SplitWord) + "the record starts at odd byte address " +
                        WordText(doubts.SplitWord->Address) +
                        ", in the middle of a word whose low byte the file does not give";
        return result;
    }
    if (doubts.SplitWordEnd) {
        result.Error = THexReadError::Doubtful;
        result.Detail = LineText(*doubts.SplitWordEnd) + "the record ends at byte address " +
                        WordText(doubts.SplitWordEnd->Address) +
                        ", in the middle of a word whose high byte the file does not give";
        return result;
    }
    if (doubts.WideWord)
        result.Warnings.push_back(LineText(*doubts.WideWord) + "the word at byte address " +
                                  WordText(doubts.WideWord->Address) +
                                  " is wider than 14 bits; the chip keeps its low 14");
    if (doubts.WideEeprom)
        result.Warnings.push_back(LineText(*doubts.WideEeprom) + "the data EEPROM word at byte " +
                                  "address " + WordText(doubts.WideEeprom->Address) +
                                  " has a high byte other than 0; the chip keeps its low byte");
    result.Image = std::move(file.Image);
    return result;
}

std::string HexRefusalText(const THexReadResult& file, bool verify) {
    if (file.Error == THexReadError::None)
        return {};
    return file.Detail + (verify ? "; nothing was compared" : "; nothing was written");
}

} // namespace tolvik

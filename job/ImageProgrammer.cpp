#include "job/ImageProgrammer.h"

#include "icsp/ProgramMemoryWriter.h"

#include <algorithm>
#include <span>
#include <vector>

namespace tolvik {

namespace {

// What the erase leaves in a cell: 0x3FFF in a word, 0xFF in an EEPROM byte.
bool IsErasedValue(const TImageCell& cell, std::uint16_t value) {
    if (cell.Region == TImageRegion::Eeprom)
        return (value & 0xFF) == BlankEepromByte;
    return (value & WordMask) == BlankWord;
}

bool InConfigSpaceWeWrite(std::uint16_t word, const TMemoryReach& reach) {
    return (word >= ConfigSpaceStart && word < ConfigSpaceStart + IdWords) ||
           word == DeviceIdAddress || word == ConfigWordAddress ||
           (word == Config2Address && reach.ConfigWords > 1) ||
           (reach.CalibrationAddress != 0 && word == reach.CalibrationAddress);
}

} // namespace

std::optional<std::uint32_t> FirstCellOutsideChip(const TChipImage& image, TMemoryReach reach) {
    std::optional<std::uint32_t> first = image.FirstOutside;
    const auto take = [&first](std::uint32_t word) {
        const std::uint32_t byte = 2U * word;
        if (!first || byte < *first)
            first = byte;
    };
    for (const auto& [word, value] : image.Words)
        if (word >= ConfigSpaceStart ? !InConfigSpaceWeWrite(word, reach)
                                     : word >= reach.ProgramWords) {
            take(word);
            break;
        }
    for (const auto& [address, value] : image.Eeprom)
        if (address >= reach.EepromBytes) {
            take(EepromWordBase + static_cast<std::uint32_t>(address));
            break;
        }
    return first;
}

bool TImageProgrammer::WriteCell(const TImageCell& cell, std::optional<std::uint16_t> value,
                                 const TPart& part, TImageResult& result) {
    const std::optional<std::uint16_t> given = value;
    if (value && SkipErased && IsErasedValue(cell, *value) &&
        (cell.Region != TImageRegion::Eeprom || !KeptEeprom))
        value.reset(); // read back as a cell the file leaves out
    std::uint16_t expected = value.value_or(BlankWord) & WordMask;
    std::uint16_t read = 0;
    // A stop during a long move of the counter ends the run before the cell.
    const auto moveTo = [&] {
        if (Icsp.MoveCounterTo(cell.Address))
            return true;
        result.Outcome = TImageOutcome::Interrupted;
        return false;
    };
    switch (cell.Region) {
    case TImageRegion::Program:
    case TImageRegion::Id:
        if (!moveTo())
            return false;
        if (value)
            Icsp.ProgramCycle(part, expected);
        read = Icsp.ReadProgramWord();
        break;
    case TImageRegion::Eeprom:
        expected = value.value_or(BlankEepromByte) & 0xFF;
        if (!moveTo()) // the cell is the counter's low bits
            return false;
        if (value)
            Icsp.WriteEepromByte(part, static_cast<std::uint8_t>(expected));
        read = Icsp.ReadDataByte();
        break;
    case TImageRegion::Config: {
        if (value)
            Icsp.WriteConfigurationWord(part, expected, cell.Address);
        else if (!moveTo())
            return false;
        const std::uint16_t mask = part.ConfigBits(cell.Address);
        read = Icsp.ReadProgramWord();
        if ((read & mask) == (expected & mask))
            read = expected;
        break;
    }
    }
    if (read != expected) {
        result.Outcome = TImageOutcome::VerifyError;
        result.Mismatch = cell;
        result.ChipValue = read;
        result.FileValue = expected;
        result.ExpectedErased = !given;
        return false;
    }
    if (given) {
        ++result.Written;
        ++result.Done;
    }
    if (Progress)
        Progress(result.Done, result.Total);
    return true;
}

namespace {
TImageStep StepOf(TImageRegion region) {
    switch (region) {
    case TImageRegion::Program:
        break;
    case TImageRegion::Id:
        return TImageStep::Ids;
    case TImageRegion::Config:
        return TImageStep::ConfigWord;
    case TImageRegion::Eeprom:
        return TImageStep::Eeprom;
    }
    return TImageStep::ProgramMemory;
}
} // namespace

bool TImageProgrammer::WriteProgramMemory(const TChipImage& image, const TPart& part,
                                          TImageResult& result) {
    TWordImage program;
    for (const auto& [word, value] : image.Words)
        if (word < part.ProgramWords)
            program[word] = value;
    const long base = result.Done;
    TProgramMemoryWriter writer(
        Icsp, part,
        [&](long done, long total) {
            // Both passes count; the image counts each word once.
            if (Progress && total > 0)
                Progress(base + done * static_cast<long>(program.size()) / total, result.Total);
        },
        Stop);
    writer.OnReadBack([this] { Begin(TImageStep::ReadBack); });
    const TProgramMemoryResult written = writer.Write(program);
    result.Written += written.WordsWritten;
    if (written.Stopped) {
        result.Done += written.WordsVerified;
        result.Outcome = TImageOutcome::Interrupted;
        return false;
    }
    if (written.Mismatch) {
        result.Outcome = TImageOutcome::VerifyError;
        result.Mismatch = TImageCell{TImageRegion::Program, written.Mismatch->Address};
        result.ChipValue = written.Mismatch->Read;
        result.FileValue = written.Mismatch->Expected;
        return false;
    }
    result.Done += static_cast<long>(program.size());
    return true;
}

TImageResult TImageProgrammer::Program(const TChipImage& image, const TPart& part,
                                       const TImageOptions& options) {
    // The cells in the order they are written: ascending addresses in each
    // region, the configuration word last. A cell without a value is one the
    // file leaves out (IDs, EEPROM bytes, the configuration word): read, and
    // expected erased.
    std::vector<std::pair<TImageCell, std::optional<std::uint16_t>>> cells;
    for (const auto& [word, value] : image.Words)
        if (word < part.ProgramWords)
            cells.push_back({{TImageRegion::Program, word}, value});
    for (std::uint16_t id = ConfigSpaceStart; id < ConfigSpaceStart + IdWords; ++id) {
        const auto it = image.Words.find(id);
        cells.push_back({{TImageRegion::Id, id},
                         it != image.Words.end() ? std::optional(it->second) : std::nullopt});
    }
    for (int address = 0; address < part.EepromBytes; ++address) {
        const auto it = image.Eeprom.find(address);
        if (it != image.Eeprom.end() || !options.KeepEeprom)
            cells.push_back({{TImageRegion::Eeprom, static_cast<std::uint16_t>(address)},
                             it != image.Eeprom.end() ? std::optional<std::uint16_t>(it->second)
                                                      : std::nullopt});
    }
    // The second configuration word after the first, which holds the protection bits.
    for (std::uint16_t word = ConfigWordAddress; part.IsConfigWord(word); ++word) {
        const auto it = image.Words.find(word);
        cells.push_back({{TImageRegion::Config, word},
                         it != image.Words.end() ? std::optional(it->second) : std::nullopt});
    }

    const TIcsp::TMoveStop moveStop(Icsp, Stop);
    TImageResult result;
    result.Total = static_cast<long>(std::count_if(
        cells.begin(), cells.end(), [](const auto& c) { return c.second.has_value(); }));
    if (Progress)
        Progress(0, result.Total);
    if (Stop && Stop()) {
        result.Outcome = TImageOutcome::Interrupted;
        return result;
    }
    Begin(TImageStep::Erase);
    Icsp.EraseWholeChip(part, options.KeepEeprom);
    result.Erased = true;
    SkipErased = options.SkipErased;
    // Kept data EEPROM still holds what it held: every byte of the file is written.
    KeptEeprom = options.KeepEeprom;
    auto rest = cells.begin();
    if (options.BlockWrites)
        Begin(TImageStep::ProgramMemory);
    if (options.BlockWrites && !WriteProgramMemory(image, part, result)) {
        Icsp.ResetTarget();
        return result;
    }
    if (options.BlockWrites)
        while (rest != cells.end() && rest->first.Region == TImageRegion::Program)
            ++rest;
    std::optional<TImageRegion> region;
    for (const auto& [cell, value] : std::span(rest, cells.end())) {
        if (Stop && Stop()) {
            result.Outcome = TImageOutcome::Interrupted;
            break;
        }
        if (region != cell.Region) {
            region = cell.Region;
            Begin(StepOf(cell.Region));
        }
        if (!WriteCell(cell, value, part, result))
            break;
    }
    Icsp.ResetTarget();
    return result;
}

} // namespace tolvik

// The commands that read a HEX file without a chip: check, and config with
// a file. Neither opens a port.
#include "cli/Commands.h"
#include "icsp/ConfigWord.h"

#include <cstdio>
#include <vector>

namespace tolvik {
namespace {

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string RangeText(std::uint16_t first, std::uint16_t last) {
    char text[24];
    std::snprintf(text, sizeof text, first == last ? "0x%04X" : "0x%04X-0x%04X", first, last);
    return text;
}

// The first fitting part of each family, with the family's name, for a
// decode when no part is named: the fields are the family's, and the
// ranges the smallest part's that holds the file.
std::vector<const TPart*> OnePartPerFamily(const std::vector<const TPart*>& parts) {
    std::vector<const TPart*> chosen;
    for (const TPart* part : parts) {
        bool seen = false;
        for (const TPart* earlier : chosen)
            seen = seen || earlier->Family == part->Family;
        if (!seen)
            chosen.push_back(part);
    }
    return chosen;
}

void PrintConfigWord(TConsole& console, const TPart& part, std::uint16_t word, bool answer) {
    const std::string head = "Configuration word " + WordText(word) + " (" + part.Name + "):";
    std::string fields = ConfigWordText(part, word);
    fields.pop_back(); // the last line break
    if (answer) {
        console.Answer(head);
        console.Answer(fields);
    } else {
        console.Result(head);
        console.Result(fields);
    }
}

} // namespace

std::string ImageRegionsText(const TChipImage& image) {
    std::vector<std::string> parts;
    std::size_t program = 0;
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    std::size_t ids = 0;
    for (const auto& [address, word] : image.Words) {
        if (address < ConfigSpaceStart) {
            first = program == 0 ? address : first;
            last = address;
            ++program;
        }
        ids += address >= ConfigSpaceStart && address < ConfigSpaceStart + IdWords ? 1 : 0;
    }
    parts.push_back(Count(program, "program word", "program words") +
                    (program > 0 ? " (" + RangeText(first, last) + ")" : ""));
    parts.push_back(Count(ids, "ID word", "ID words"));
    if (const auto config = image.Words.find(ConfigWordAddress); config != image.Words.end())
        parts.push_back("the configuration word " + WordText(config->second));
    else
        parts.emplace_back("no configuration word");
    std::string eeprom = Count(image.Eeprom.size(), "data EEPROM byte", "data EEPROM bytes");
    if (!image.Eeprom.empty()) {
        char range[24];
        std::snprintf(range, sizeof range, " (0x%02X-0x%02X)", image.Eeprom.begin()->first,
                      image.Eeprom.rbegin()->first);
        eeprom += range;
    }
    parts.push_back(eeprom);
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

int CheckFileBeforePort(TCliSession& session, TImageUse use) {
    THexReadResult file;
    if (const int status = LoadImageFile(session, file); status != ExitStatus::Done)
        return status;
    session.Console().Detail("File: " + session.Options().File + ": " +
                             ImageRegionsText(file.Image) +
                             (file.EndRecord ? "" : "; no end record"));
    // A part named on the command line is the one to measure by; under
    // --device auto only the widest is known before the chip is read.
    const TPart* named = NamedPart(session.Options());
    return ReportImageCheck(
        session,
        TWholeChipJob::CheckImage(file.Image, file.EndRecord, use,
                                  named != nullptr ? named->Memory() : WidestParts()),
        named);
}

int CheckCommand(TCliSession& session) {
    TConsole& console = session.Console();
    const TCliOptions& options = session.Options();
    THexReadResult file;
    if (const int status = LoadImageFile(session, file); status != ExitStatus::Done)
        return status;
    if (!file.EndRecord) {
        console.Error(options.File + ": the file ends without an end record");
        return ExitStatus::BadInput;
    }
    console.Result(options.File + ": " + ImageRegionsText(file.Image));

    // Which parts hold every cell; the first refusal of each that does not.
    std::vector<const TPart*> fitting;
    std::string refusals;
    const TPart* named = NamedPart(options);
    for (const TPart& part : Parts()) {
        if (named != nullptr && named != &part)
            continue;
        const TImageCheck check =
            TWholeChipJob::CheckImage(file.Image, true, TImageUse::Program, part.Memory());
        if (check.Problem == TImageProblem::None)
            fitting.push_back(&part);
        else if (named != nullptr)
            refusals = CellOutsideText(*check.OutsideByte, &part, part.Memory());
    }
    if (named != nullptr && fitting.empty()) {
        console.Error(options.File + ": does not fit the " + named->Name + ": " + refusals);
        return ExitStatus::BadInput;
    }
    if (fitting.empty()) {
        console.Error(options.File + ": fits no part: " +
                      CellOutsideText(*file.Image.FirstOutside, nullptr, WidestParts()));
        return ExitStatus::BadInput;
    }
    std::string names;
    for (const TPart* part : fitting)
        names += std::string(names.empty() ? "" : ", ") + std::string(ShortPartName(*part));
    console.Result(named != nullptr ? std::string("Fits the ") + named->Name : "Fits " + names);
    if (const auto config = file.Image.Words.find(ConfigWordAddress);
        config != file.Image.Words.end()) {
        for (const TPart* part : OnePartPerFamily(fitting))
            PrintConfigWord(console, *part, config->second, false);
    }
    return ExitStatus::Done;
}

int ConfigCommand(TCliSession& session) {
    TConsole& console = session.Console();
    const TCliOptions& options = session.Options();
    if (!options.File.empty()) {
        THexReadResult file;
        if (const int status = LoadImageFile(session, file); status != ExitStatus::Done)
            return status;
        const auto config = file.Image.Words.find(ConfigWordAddress);
        if (config == file.Image.Words.end()) {
            console.Error(options.File + ": the file holds no configuration word (byte 0x400E)");
            return ExitStatus::BadInput;
        }
        PrintConfigWord(console, *options.Device, config->second, true);
        return ExitStatus::Done;
    }
    if (const int status = CheckDevice(session); status != ExitStatus::Done)
        return status;
    const TPart& part = console.SelectedPart();
    TReadPlan plan(part);
    plan.Config.set(ConfigWordAddress - ConfigSpaceStart);
    const std::optional<TWordImage> read = ReadChipWithProgress(session, plan, "config");
    if (!read)
        return InterruptedStatus();
    PrintConfigWord(console, part, read->at(ConfigWordAddress), true);
    return ExitStatus::Done;
}

} // namespace tolvik

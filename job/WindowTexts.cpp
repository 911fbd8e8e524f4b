#include "job/WindowTexts.h"

#include "job/DeviceText.h"

#include <cctype>

namespace tolvik {
std::string Capitalised(std::string text) {
    if (!text.empty())
        text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    return text;
}

namespace {

std::string Programmed(long written) {
    return written == 0 ? "the chip was erased and nothing of the file written"
                        : "the chip was erased and " + std::to_string(written) +
                              (written == 1 ? " word" : " words") +
                              " written and verified before it: it is partly programmed";
}

} // namespace

std::string ChecksumFollowUpText(const std::string& line, long written) {
    return "The checksum error is in the file" +
           (line.empty() ? std::string() : " (" + line + ")") + "; " + Programmed(written) +
           ".\n\rMend or rebuild the file, Open it again and run again.";
}

std::string VerifyFollowUpText(const TPart& selected, long written) {
    return "The chip answered as a " + std::string(selected.Name) + " before the erase; " +
           Programmed(written) +
           ".\n\rA word that reads back wrong is a cell that did not take the write: check the "
           "target's supply and the cable, then Blank check shows what the erase left.";
}

std::string RunRefusalText(const TDeviceCheck& check, const TPart& selected,
                           const std::string& linesHint) {
    const std::string why = Capitalised(DeviceProblemText(check, selected, linesHint));
    const std::string next =
        check.Verdict == TDeviceVerdict::NoChip ? "Run > Device ID tells when a chip answers."
        : check.Verdict == TDeviceVerdict::CannotEnter
            ? "Choose a board that switches Vdd in Options."
            : "Run > Device ID names the chip; select its part (PIC16F 877, PIC16F 877 A or "
              "the Other list) and run again.";
    return "Not programmed ! \n\r" + why + "; nothing was erased or written.\n\r" + next;
}

std::string EraseQuestionText(const TPart& selected) {
    return "Erase the " + std::string(selected.Name) + "? \n\rWhat the chip holds is lost.";
}

std::string EraseDoneText(const TPart& selected) {
    return std::string("Erased the ") + selected.Name + " (Blank check reads it back)";
}

std::string ResetDoneText() {
    return "Reset: the target runs";
}

std::string FileReloadedText(const std::string& name) {
    const std::size_t slash = name.find_last_of("/\\");
    return "Reloaded " + (slash == std::string::npos ? name : name.substr(slash + 1)) +
           ": it changed on disk";
}

std::string CloseDuringCommandQuestionText() {
    return "A command is under way ! \n\rStop it at the next word and close TOLVIK?";
}

std::string ChipAfterStopText(bool erased, long done, long total) {
    if (!erased)
        return "Stopped before the erase: the chip is as it was";
    return std::to_string(done) + " of " + std::to_string(total) +
           " words written and verified; the chip is partly programmed";
}

} // namespace tolvik

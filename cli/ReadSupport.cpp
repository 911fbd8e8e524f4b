#include "cli/Commands.h"
#include "cli/Interrupt.h"

#include <cstdio>

namespace tolvik {

std::optional<TWordImage> ReadChipWithProgress(TCliSession& session, const TReadPlan& plan,
                                               const std::string& label) {
    TConsole& console = session.Console();
    TProgressBar& bar = console.Progress();
    bar.Start(label, &session.Clock());
    TChipReader reader(
        session.Icsp(),
        [&bar](long done, long total) {
            bar.Update(total == 0 ? 100 : static_cast<int>(done * 100 / total), done, total);
        },
        [&console] { return console.StopRequested(); });
    TWordImage words = reader.Read(plan);
    bar.Finish();
    if (reader.Stopped()) {
        console.Error("interrupted: " + label + " stopped after " +
                      std::to_string(reader.WordsRead()) + " of " +
                      std::to_string(reader.WordsPlanned()) + " words read; nothing was written");
        return std::nullopt;
    }
    return words;
}

int InterruptedStatus() {
    return 128 + StopSignal();
}

std::string WordText(std::uint16_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", word);
    return text;
}

} // namespace tolvik

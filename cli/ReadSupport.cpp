#include "cli/Commands.h"

#include <cstdio>

namespace tolvik {

TWordImage ReadChipWithProgress(TCliSession& session, const TReadPlan& plan,
                                const std::string& label) {
    TProgressBar& bar = session.Console().Progress();
    bar.Start(label, &session.Clock());
    TChipReader reader(session.Icsp(), [&bar](long done, long total) {
        bar.Update(total == 0 ? 100 : static_cast<int>(done * 100 / total), done, total);
    });
    TWordImage words = reader.Read(plan);
    bar.Finish();
    return words;
}

std::string WordText(std::uint16_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", word);
    return text;
}

} // namespace tolvik

#include "host/HardwarePorts.h"

namespace tolvik {

std::string JoinRefusals(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        if (!text.empty())
            text += '\n';
        text += line;
    }
    return text;
}

} // namespace tolvik

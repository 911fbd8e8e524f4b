#include "cli/HexFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace tolvik {

THexReadResult ReadHexFile(const std::string& path) {
    THexReadResult result;
    std::ostringstream text;
    if (path == "-") {
        text << std::cin.rdbuf();
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            result.Error = THexReadError::FileError;
            result.Detail = std::strerror(errno);
            return result;
        }
        text << in.rdbuf();
    }
    TChipImageText file = ParseChipImage(text.str(), 0xFFFF, WidestParts());
    result.EndRecord = file.EndRecord;
    switch (file.Error) {
    case TIntelHexError::None:
        result.Image = std::move(file.Image);
        break;
    case TIntelHexError::NotIntelHex:
        result.Error = THexReadError::NotIntelHex;
        result.Detail = file.Detail;
        break;
    case TIntelHexError::ChecksumError:
        result.Error = THexReadError::ChecksumError;
        result.Detail = file.Detail;
        break;
    }
    return result;
}

} // namespace tolvik

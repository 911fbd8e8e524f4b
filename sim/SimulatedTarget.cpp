#include "sim/SimulatedTarget.h"

#include "sim/ChipModel.h"
#include "sim/ChipHex.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tolvik {

namespace {
struct TFileCloser {
    void operator()(std::FILE* f) const noexcept {
        if (f != nullptr)
            std::fclose(f);
    }
};

bool ReadTextFile(const std::string& path, std::string& text, std::string& error) {
    std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = std::strerror(errno);
        return false;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        text.append(buffer, n);
    if (std::ferror(file.get()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}
} // namespace

struct TSimulatedTarget::TImpl {
    TImpl(const TSimSettings& settings, TClock& clock) : Chip(settings, clock) {}
    TChipModel Chip;
    std::string PreloadError;
};

TSimulatedTarget::TSimulatedTarget(const TSimSettings& settings, TClock& clock)
    : Impl(std::make_unique<TImpl>(settings, clock)) {
    TChipMemory& memory = Impl->Chip.Memory();
    if (!settings.PreloadHexFile.empty()) {
        std::string text;
        std::string error;
        if (!ReadTextFile(settings.PreloadHexFile, text, error) ||
            !LoadChipHex(memory, text, &error))
            Impl->PreloadError = settings.PreloadHexFile + ": " + error;
    }
    if (settings.CodeProtected)
        memory.Store(0x2007, memory.ProtectedConfiguration(memory.ConfigurationWord()));
}

TSimulatedTarget::~TSimulatedTarget() = default;

void TSimulatedTarget::Out(std::uint16_t address, std::uint8_t value) {
    Impl->Chip.Out(address, value);
}
std::uint8_t TSimulatedTarget::In(std::uint16_t address) {
    return Impl->Chip.In(address);
}

std::uint16_t TSimulatedTarget::ProgramWord(std::uint16_t address) const {
    Impl->Chip.Settle();
    return Impl->Chip.Memory().Word(address & 0x1FFF);
}

std::uint16_t TSimulatedTarget::ConfigSpaceWord(std::uint16_t address) const {
    Impl->Chip.Settle();
    return Impl->Chip.Memory().Word(static_cast<std::uint16_t>(0x2000 | (address & 0x0F)));
}

std::uint16_t TSimulatedTarget::ConfigurationWord() const {
    Impl->Chip.Settle();
    return Impl->Chip.Memory().ConfigurationWord();
}

std::uint8_t TSimulatedTarget::EepromByte(std::uint8_t address) const {
    Impl->Chip.Settle();
    return Impl->Chip.Memory().EepromByte(address);
}

void TSimulatedTarget::SetProgramWord(std::uint16_t address, std::uint16_t value) {
    Impl->Chip.Settle();
    Impl->Chip.Memory().Store(address & 0x1FFF, value);
}

void TSimulatedTarget::SetConfigurationWord(std::uint16_t value) {
    Impl->Chip.Settle();
    Impl->Chip.Memory().Store(0x2007, value);
}

void TSimulatedTarget::SetEepromByte(std::uint8_t address, std::uint8_t value) {
    Impl->Chip.Settle();
    Impl->Chip.Memory().StoreEeprom(address, value);
}

std::string TSimulatedTarget::DumpHex() const {
    Impl->Chip.Settle();
    return DumpChipHex(Impl->Chip.Memory());
}

bool TSimulatedTarget::LoadHex(const std::string& text, std::string* error) {
    Impl->Chip.Settle();
    return LoadChipHex(Impl->Chip.Memory(), text, error);
}

const std::vector<TSimViolation>& TSimulatedTarget::Violations() const {
    return Impl->Chip.Violations();
}
void TSimulatedTarget::ClearViolations() {
    Impl->Chip.ClearViolations();
}
bool TSimulatedTarget::InProgrammingMode() const {
    return Impl->Chip.InProgrammingMode();
}
std::uint16_t TSimulatedTarget::AddressCounter() const {
    return Impl->Chip.AddressCounter();
}
const std::string& TSimulatedTarget::PreloadError() const {
    return Impl->PreloadError;
}

} // namespace tolvik

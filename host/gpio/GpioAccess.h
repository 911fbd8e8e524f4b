#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

namespace tolvik {

// How a line is used once it is held.
enum class TGpioDirection {
    Output,    // driven high and low
    OpenDrain, // driven low, or let go so the board or the chip sets it; read back
    Input,
};

// One line to take: where it is, how it is used, its level once taken
// (outputs), and the name messages give it ("clock").
struct TGpioRequest {
    std::string Chip;
    std::string Line; // an offset, or the line's name
    bool ActiveLow = false;
    TGpioDirection Direction = TGpioDirection::Output;
    bool Initial = false;
    std::string Role;
};

// The lines taken from the kernel, by their index in the request. Levels are
// the board's: the kernel inverts an active-low line.
class TGpioLineSet {
public:
    virtual ~TGpioLineSet() = default;
    virtual void Set(std::size_t index, bool level) = 0;
    virtual bool Get(std::size_t index) = 0;
    // Every line back to an input, then handed back to the kernel. Safe to
    // call twice.
    virtual void Release() noexcept = 0;
    // Every line back to an input and nothing more, for a stop-signal
    // handler that ends the process (the kernel frees the lines then): one
    // ioctl a line, no allocation, no lock.
    virtual void ToInputs() const noexcept = 0;
};

struct TGpioOpen {
    std::unique_ptr<TGpioLineSet> Lines;
    std::string Error; // names the line, the chip and the kernel's reason
};

// Takes every requested line as an input first, so that a line that is
// absent or held by another consumer is refused before any line is driven;
// then turns the outputs to their initial levels. consumer is the name the
// kernel shows for the lines while they are held.
TGpioOpen OpenGpioLines(std::span<const TGpioRequest> requests, const char* consumer);

} // namespace tolvik

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolvik {

// An FTDI chip in synchronous bit-bang mode, as the lines see it. For every
// byte written the chip first reads the bus pins, then drives the byte: the
// samples come back one byte behind the bytes sent. Exchange writes `out`
// (at most TransferBytes) and fills `in` with one sample per byte, in one
// USB transfer each way: the read is under way before the write starts, so
// the chip's buffer for the samples (BufferBytes) is emptied as it fills
// and never holds the bus back. ByteRateHz is the rate the bytes go out at
// (one bus change per byte).
class TFtdiTransport {
public:
    virtual ~TFtdiTransport() = default;
    virtual bool Exchange(std::span<const std::uint8_t> out, std::span<std::uint8_t> in) = 0;
    virtual std::size_t BufferBytes() const = 0;
    virtual std::size_t TransferBytes() const = 0;
    virtual std::uint32_t ByteRateHz() const = 0;
    // Why the last Exchange failed.
    virtual std::string Error() const = 0;
    // The chip's name ("FT232R") and its USB place, for messages.
    virtual std::string Description() const = 0;
};

// Which adapter to open: by USB vendor and product, by serial number or by
// product description (the USB strings), and the index among several that
// match. With neither vendor nor product, the first FT232R, FT232H or
// FT2232 found.
struct TFtdiSelector {
    std::optional<std::uint16_t> Vendor;
    std::optional<std::uint16_t> Product;
    std::string Serial;
    std::string Description;
    unsigned Index = 0;
    friend bool operator==(const TFtdiSelector&, const TFtdiSelector&) = default;
};

// What follows "ftdi" in --host: "" (the first adapter found),
// ":0403:6001", ":0403:6001:1" (the second such), ":serial=A50285BI",
// ":desc=FT232R USB UART". Hexadecimal ids, 0x optional. Nullopt with a
// message naming the part that is wrong.
std::optional<TFtdiSelector> ParseFtdiSelector(std::string_view text, std::string* error);

// The chips the host drives, as libftdi tells them apart.
enum class TFtdiChip { FT232R, FT2232C, FT232H, FT2232H, FT4232H, FT230X, Other };

// What the documents give for a chip in synchronous bit-bang:
// - BufferBytes: the smaller of its two FIFOs (FT232R 256 in and 128 out,
//   FT2232C/D 128 and 384, FT232H 1 KiB, FT2232H 4 KiB, FT4232H 2 KiB,
//   FT230X 512): the most samples it holds before they must be read, or it
//   stops clocking the bus;
// - BytesPerBaud: the bus takes one byte per tick of the bit-bang clock,
//   which FTDI's AN232R-01 puts at 16 times the baud rate set on an
//   FT232R or FT2232C/D; the H chips' 12 MHz baud reference feeds a 60 MHz
//   bit-bang clock, 5 times the baud rate. libftdi's own baud test
//   (examples/baud_test.c) divides the byte rate by 16 the same way, and
//   sets the rate before the bit-bang mode: ftdi_set_baudrate multiplies
//   the value by 4 once bit-bang is on.
// - MaxByteRateHz: what the chip keeps up over USB, both ways at once: the
//   FT232R's and FT2232D's full-speed FIFO moves at most 1 MB/s (FT245R and
//   FT232R data sheets), the H chips more than that; 1 MB/s is also the
//   rate at which one byte holds a line 1 us, the fast timing's bit delay.
struct TFtdiChipFacts {
    const char* Name;
    std::size_t BufferBytes;
    std::uint32_t BytesPerBaud;
    std::uint32_t MaxByteRateHz;
};
const TFtdiChipFacts& FtdiChipFacts(TFtdiChip chip);

// An adapter opened and set to synchronous bit-bang, or why not.
// ExitCode 3 for a missing or inaccessible adapter: the message says what
// to do about it.
struct TFtdiOpened {
    std::unique_ptr<TFtdiTransport> Transport;
    std::string Refusal;
};

// Opens the adapter, puts outputMask's bits out at restingByte, and clocks
// bytes at byteRateHz (0: the chip's MaxByteRateHz). On close the chip
// keeps driving the last byte it was sent.
TFtdiOpened OpenFtdiAdapter(const TFtdiSelector& selector, std::uint8_t outputMask,
                            std::uint8_t restingByte, std::uint32_t byteRateHz = 0);

} // namespace tolvik

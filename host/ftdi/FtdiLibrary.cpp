// The one file that calls libftdi1.
#include "host/ftdi/FtdiAdapter.h"

#include <ftdi.h>

#include <array>
#include <cstdio>
#include <sys/time.h>

namespace tolvik {

namespace {

constexpr std::uint16_t FtdiVendor = 0x0403;
// The products the default looks for, in this order: FT232R (and FT245R),
// FT232H, FT2232C/D/H.
constexpr std::array<std::uint16_t, 3> DefaultProducts{0x6001, 0x6014, 0x6010};

// One transfer each way: libftdi's own chunk size for reads and writes.
constexpr std::size_t TransferSize = 4096;

TFtdiChip ChipOf(const ftdi_context& context) {
    switch (context.type) {
    case TYPE_R:
        return TFtdiChip::FT232R;
    case TYPE_2232C:
        return TFtdiChip::FT2232C;
    case TYPE_232H:
        return TFtdiChip::FT232H;
    case TYPE_2232H:
        return TFtdiChip::FT2232H;
    case TYPE_4232H:
        return TFtdiChip::FT4232H;
    case TYPE_230X:
        return TFtdiChip::FT230X;
    default:
        return TFtdiChip::Other;
    }
}

std::string UsbId(std::uint16_t vendor, std::uint16_t product) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", vendor, product);
    return text;
}

std::string Wanted(const TFtdiSelector& selector) {
    std::string text;
    if (selector.Vendor)
        text = "USB id " + UsbId(*selector.Vendor, selector.Product.value_or(0));
    else
        text = "FT232R, FT232H or FT2232 (USB id 0403:6001, 0403:6014 or 0403:6010)";
    if (!selector.Serial.empty())
        text += " with serial number '" + selector.Serial + "'";
    if (!selector.Description.empty())
        text += " described as '" + selector.Description + "'";
    if (selector.Index != 0)
        text += ", number " + std::to_string(selector.Index) + " counted from 0";
    return text;
}

// libftdi's open codes, turned into what the user can do about them.
std::string OpenRefusal(int code, const std::string& what, ftdi_context* context) {
    const std::string library = ftdi_get_error_string(context);
    switch (code) {
    case -3:
        return "No FTDI adapter found: no " + what +
               " is on USB. Plug the adapter in, or name it with --host ftdi:VID:PID, "
               "ftdi:serial=... or ftdi:desc=... (lsusb lists them).";
    case -4:
        return "The FTDI adapter (" + what + ") cannot be opened: " + library +
               ". Permission is missing: the package's udev rule "
               "(/usr/lib/udev/rules.d/60-tolvik-ftdi.rules) gives group plugdev the adapters; "
               "join it (sudo usermod -aG plugdev \"$USER\"), log in again and plug the "
               "adapter in again.";
    default:
        return "The FTDI adapter (" + what + ") is held by another driver or program: " + library +
               ". The kernel's serial driver ftdi_sio may own it as /dev/ttyUSB*: close "
               "whatever uses that port, or unbind the driver (sudo rmmod ftdi_sio, or "
               "write the interface to /sys/bus/usb/drivers/ftdi_sio/unbind), then try again.";
    }
}

class TLibFtdiTransport final : public TFtdiTransport {
public:
    TLibFtdiTransport(ftdi_context* context, std::string description, std::size_t bufferBytes,
                      std::uint32_t byteRate)
        : Context(context), Description_(std::move(description)), Buffer(bufferBytes),
          ByteRate(byteRate) {}

    ~TLibFtdiTransport() override {
        // The chip keeps driving the last byte it was sent: the lines as
        // they were released, as a parallel port keeps its registers.
        ftdi_usb_close(Context);
        ftdi_free(Context);
    }
    TLibFtdiTransport(const TLibFtdiTransport&) = delete;
    TLibFtdiTransport& operator=(const TLibFtdiTransport&) = delete;

    bool Exchange(std::span<const std::uint8_t> out, std::span<std::uint8_t> in) override {
        if (out.size() > TransferSize || in.size() != out.size())
            return Fail("a transfer larger than " + std::to_string(TransferSize) + " bytes");
        const int size = static_cast<int>(out.size());
        // The read first: while it is under way the chip's sample buffer is
        // emptied as the bytes go out, so the bus never waits on it.
        ftdi_transfer_control* read = ftdi_read_data_submit(Context, in.data(), size);
        if (read == nullptr)
            return Fail(std::string("reading from the adapter failed: ") +
                        ftdi_get_error_string(Context));
        if (ftdi_write_data(Context, out.data(), size) != size) {
            std::string why =
                std::string("writing to the adapter failed: ") + ftdi_get_error_string(Context);
            timeval wait{1, 0};
            ftdi_transfer_data_cancel(read, &wait);
            return Fail(std::move(why));
        }
        const int got = ftdi_transfer_data_done(read);
        if (got != size)
            return Fail("the adapter stopped answering (" + std::to_string(got < 0 ? 0 : got) +
                        " of " + std::to_string(size) +
                        " samples came back): " + ftdi_get_error_string(Context));
        return true;
    }
    std::size_t BufferBytes() const override { return Buffer; }
    std::size_t TransferBytes() const override { return TransferSize; }
    std::uint32_t ByteRateHz() const override { return ByteRate; }
    std::string Error() const override { return Error_; }
    std::string Description() const override { return Description_; }

private:
    bool Fail(std::string why) {
        Error_ = std::move(why);
        return false;
    }

    ftdi_context* Context;
    std::string Description_;
    std::size_t Buffer;
    std::uint32_t ByteRate;
    std::string Error_;
};

} // namespace

TFtdiOpened OpenFtdiAdapter(const TFtdiSelector& selector, std::uint8_t outputMask,
                            std::uint8_t restingByte, std::uint32_t byteRateHz) {
    ftdi_context* context = ftdi_new();
    if (context == nullptr)
        return {nullptr, "libftdi could not start (ftdi_new failed)."};
    const std::string what = Wanted(selector);
    const char* description = selector.Description.empty() ? nullptr : selector.Description.c_str();
    const char* serial = selector.Serial.empty() ? nullptr : selector.Serial.c_str();
    const auto open = [&](std::uint16_t vendor, std::uint16_t product) {
        return ftdi_usb_open_desc_index(context, vendor, product, description, serial,
                                        selector.Index);
    };
    int code = -3;
    std::uint16_t vendor = selector.Vendor.value_or(FtdiVendor);
    std::uint16_t product = selector.Product.value_or(DefaultProducts[0]);
    if (selector.Product) {
        code = open(vendor, product);
    } else {
        for (const std::uint16_t candidate : DefaultProducts) {
            product = candidate;
            code = open(vendor, candidate);
            if (code != -3)
                break;
        }
    }
    const auto refuse = [&](std::string why) {
        ftdi_free(context);
        return TFtdiOpened{nullptr, std::move(why)};
    };
    if (code < 0)
        return refuse(OpenRefusal(code, what, context));

    const TFtdiChipFacts& facts = FtdiChipFacts(ChipOf(*context));
    const std::string name = std::string(facts.Name) + " at USB id " + UsbId(vendor, product);
    const std::uint32_t byteRate = byteRateHz != 0 ? byteRateHz : facts.MaxByteRateHz;
    const auto fail = [&](const char* step) {
        std::string why = std::string("The FTDI adapter (") + name + ") refused " + step + ": " +
                          ftdi_get_error_string(context) + ".";
        ftdi_usb_close(context);
        return refuse(std::move(why));
    };
    // The rate before the mode: once bit-bang is on, libftdi multiplies the
    // value given by 4.
    if (ftdi_set_baudrate(context, static_cast<int>(byteRate / facts.BytesPerBaud)) < 0)
        return fail("the bit-bang rate");
    if (ftdi_set_latency_timer(context, 1) < 0)
        return fail("the latency timer");
    if (ftdi_tcioflush(context) < 0)
        return fail("the buffer flush");
    if (ftdi_set_bitmode(context, outputMask, BITMODE_SYNCBB) < 0)
        return fail("synchronous bit-bang mode");
    auto transport =
        std::make_unique<TLibFtdiTransport>(context, name, facts.BufferBytes, byteRate);
    // The resting byte goes out before anything else; its sample is the
    // pins before it, of no use.
    std::array<std::uint8_t, 1> rest{restingByte};
    std::array<std::uint8_t, 1> ignored{};
    if (!transport->Exchange(rest, ignored))
        return {nullptr, "The FTDI adapter (" + name + ") did not answer: " + transport->Error()};
    return {std::move(transport), {}};
}

} // namespace tolvik

#include "host/ftdi/FtdiHost.h"

namespace tolvik {

TFtdiHost::TFtdiHost(std::unique_ptr<TFtdiTransport> transport, const TFtdiWiring& wiring)
    : Transport(std::move(transport)), Wiring_(wiring), Lines_(*Transport, Wiring_),
      Clock_(Lines_) {}

TFtdiHost::TOpened TFtdiHost::Open(std::string_view selector, const TFtdiWiring& wiring,
                                   std::uint32_t byteRateHz) {
    std::string error;
    const std::optional<TFtdiSelector> chosen = ParseFtdiSelector(selector, &error);
    if (!chosen)
        return {nullptr, error, 2};
    TFtdiOpened opened =
        OpenFtdiAdapter(*chosen, FtdiOutputMask(wiring), FtdiRestingByte(wiring), byteRateHz);
    if (!opened.Transport)
        return {nullptr, opened.Refusal, 3};
    return {std::make_unique<TFtdiHost>(std::move(opened.Transport), wiring), {}, 0};
}

} // namespace tolvik

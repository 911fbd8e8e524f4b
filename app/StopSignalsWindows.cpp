#include "app/StopSignals.h"

namespace tolvik {

// Windows ends a session by asking each window to close, which the main
// window answers as its close box: there is no signal to turn into one.
struct TStopSignals::TCatcher {};

TStopSignals::TStopSignals() : Catcher(std::make_unique<TCatcher>()) {}

TStopSignals::~TStopSignals() = default;

} // namespace tolvik

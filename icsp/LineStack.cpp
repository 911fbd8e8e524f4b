#include "icsp/LineStack.h"

namespace tolvik {

TLineStack::TLineStack(ProgrammerState& state, TPortBackend& backend, TClock& clock,
                       const TDeviceSelection& device, const TLineRecorders& recorders,
                       const TTimingProfile& timing, const TWiring& wiring)
    : Port_(&backend), Clock_(&clock) {
    if (recorders.Vcd != nullptr) {
        TClock& stamps = recorders.VcdClock != nullptr ? *recorders.VcdClock : clock;
        Vcd = std::make_unique<TVcdPort>(*Port_, stamps, recorders.VcdBase, *recorders.Vcd, wiring);
        Port_ = Vcd.get();
    }
    if (recorders.Trace != nullptr) {
        TracePort = std::make_unique<TTracingPort>(*Port_, *recorders.Trace);
        TraceClock = std::make_unique<TTracingClock>(*Clock_, *recorders.Trace);
        Port_ = TracePort.get();
        Clock_ = TraceClock.get();
    }
    Icsp_ = std::make_unique<TIcsp>(state, *Port_, *Clock_, device, timing, wiring);
}

void TLineStack::FinishRecording() {
    if (Vcd)
        Vcd->Finish();
}

} // namespace tolvik

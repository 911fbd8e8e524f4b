#include "icsp/LineStack.h"

namespace tolvik {

TLineStack::TLineStack(ProgrammerState& state, TPortBackend& backend, TClock& clock,
                       const TDeviceSelection& device, const TLineRecorders& recorders,
                       const TTimingProfile& timing, const TWiring& wiring)
    : Port_(&backend), Clock_(&clock), Wiring_(wiring) {
    if (recorders.Trace != nullptr) {
        TracePort = std::make_unique<TTracingPort>(*Port_, *recorders.Trace);
        TraceClock = std::make_unique<TTracingClock>(*Clock_, *recorders.Trace);
        Port_ = TracePort.get();
        Clock_ = TraceClock.get();
    }
    PortLines_ = std::make_unique<TParallelPortLines>(*Port_, state.LptBase, *Clock_, wiring);
    Lines_ = PortLines_.get();
    Finish(device, recorders, timing);
}

TLineStack::TLineStack(TProgrammingLines& host, TClock& clock, const TDeviceSelection& device,
                       const TLineRecorders& recorders, const TTimingProfile& timing)
    : Clock_(&clock), Lines_(&host) {
    Finish(device, recorders, timing);
}

void TLineStack::Finish(const TDeviceSelection& device, const TLineRecorders& recorders,
                        const TTimingProfile& timing) {
    if (recorders.Vcd != nullptr) {
        TClock& stamps = recorders.VcdClock != nullptr ? *recorders.VcdClock : *Clock_;
        Vcd = std::make_unique<TVcdLines>(*Lines_, stamps, *recorders.Vcd);
        Lines_ = Vcd.get();
    }
    Icsp_ = std::make_unique<TIcsp>(*Lines_, device, timing);
}

void TLineStack::SetWiring(const TWiring& wiring) {
    if (PortLines_ == nullptr)
        return;
    if (wiring == Wiring_)
        return;
    PortLines_->SetWiring(wiring);
    Wiring_ = wiring;
    Icsp_->ForgetLineLevels();
}

void TLineStack::FinishRecording() {
    if (Vcd)
        Vcd->Finish();
}

} // namespace tolvik

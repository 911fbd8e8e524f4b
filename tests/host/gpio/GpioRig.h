#pragma once

#include "host/gpio/GpioLines.h"
#include "icsp/Icsp.h"
#include "sim/SimulatedTarget.h"
#include "sim/gpiod/GpiodStandIn.h"

#include <functional>
#include <memory>
#include <string>

namespace tolvik::test {

// A simulated chip on the stand-in's GPIO chips, wired as the named board's
// circuit says; the GPIO host on the wiring given, and the protocol engine
// over it, all on one virtual clock. between, where given, puts something
// of its own between the stand-in and the chip (a port whose writes reach
// the chip late).
struct TGpioRig {
    using TBetween =
        std::function<std::unique_ptr<TPortBackend>(TPortBackend& chip, TVirtualClock& clock)>;

    TGpioRig(const std::string& board, const TGpioWiring& wiring, const TPart& part,
             std::vector<gpiod_standin::TChip> chips = {gpiod_standin::RaspberryPiChip()},
             const TBetween& between = {})
        : Device(part) {
        TSimSettings settings;
        settings.Chip = *SimChipNamed(part.Name);
        Chip = std::make_unique<TSimulatedTarget>(settings, Clock);
        const gpiod_standin::TBoard* circuit = gpiod_standin::BoardNamed(board);
        if (circuit == nullptr) {
            Error = "no circuit for " + board;
            return;
        }
        if (between)
            Between = between(*Chip, Clock);
        gpiod_standin::Connect(std::move(chips), *circuit,
                               Between ? *Between : static_cast<TPortBackend&>(*Chip));
        Lines = TGpioLines::Open(wiring, Clock, &Error);
        if (!Lines)
            return;
        Icsp = std::make_unique<TIcsp>(*Lines, Device, FastTimingProfile());
    }
    ~TGpioRig() {
        Icsp.reset();
        Lines.reset();
        gpiod_standin::Disconnect();
    }
    TGpioRig(const TGpioRig&) = delete;
    TGpioRig& operator=(const TGpioRig&) = delete;

    TVirtualClock Clock;
    TFixedDevice Device;
    std::unique_ptr<TSimulatedTarget> Chip;
    std::unique_ptr<TPortBackend> Between;
    std::string Error;
    std::unique_ptr<TGpioLines> Lines;
    std::unique_ptr<TIcsp> Icsp;
};

} // namespace tolvik::test

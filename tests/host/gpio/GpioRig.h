#pragma once

#include "host/gpio/GpioLines.h"
#include "icsp/Icsp.h"
#include "sim/SimulatedTarget.h"
#include "sim/gpiod/GpiodStandIn.h"

#include <memory>
#include <string>

namespace tolvik::test {

// The protocol engine's register writes on the default board, handed to
// the GPIO lines as the line levels they carry: clock on D0, the target
// enable on D1, Vpp on D3, data out as the complement of control bit 0,
// data in on status bit 6.
class TPortToGpio final : public TPortBackend {
public:
    explicit TPortToGpio(TProgrammingLines& lines) : Lines(lines) {}
    void Out(std::uint16_t address, std::uint8_t value) override {
        if (address == Lpt1Base)
            Lines.Set(std::array<TLineLevel, 3>{{{TLine::Clock, (value & 0x01) != 0},
                                                  {TLine::Vdd, (value & 0x02) != 0},
                                                  {TLine::Vpp, (value & 0x08) != 0}}});
        else if (address == Lpt1Base + 2)
            Lines.Set(std::array<TLineLevel, 1>{{{TLine::DataOut, (value & 0x01) == 0}}});
    }
    std::uint8_t In(std::uint16_t address) override {
        return address == Lpt1Base + 1 && Lines.DataIn() ? 0x40 : 0x00;
    }
    bool DriverStarted() const override { return true; }
    std::string RefusalReason() const override { return {}; }
    std::string Name() const override { return "gpio"; }

private:
    TProgrammingLines& Lines;
};

// A simulated chip on the stand-in's GPIO chips, wired as the named board's
// circuit says; the GPIO host on the wiring given, and the protocol engine
// over it, all on one virtual clock.
struct TGpioRig {
    TGpioRig(const std::string& board, const TGpioWiring& wiring, const TPart& part,
             std::vector<gpiod_standin::TChip> chips = {gpiod_standin::RaspberryPiChip()})
        : Device(part) {
        State.LptBase = Lpt1Base;
        TSimSettings settings;
        settings.Chip = *SimChipNamed(part.Name);
        Chip = std::make_unique<TSimulatedTarget>(settings, Clock);
        const gpiod_standin::TBoard* circuit = gpiod_standin::BoardNamed(board);
        if (circuit == nullptr) {
            Error = "no circuit for " + board;
            return;
        }
        gpiod_standin::Connect(std::move(chips), *circuit, *Chip);
        Lines = TGpioLines::Open(wiring, &Error);
        if (!Lines)
            return;
        Port = std::make_unique<TPortToGpio>(*Lines);
        Icsp = std::make_unique<TIcsp>(State, *Port, Clock, Device, FastTimingProfile());
    }
    ~TGpioRig() {
        Icsp.reset();
        Lines.reset();
        gpiod_standin::Disconnect();
    }
    TGpioRig(const TGpioRig&) = delete;
    TGpioRig& operator=(const TGpioRig&) = delete;

    TVirtualClock Clock;
    ProgrammerState State;
    TFixedDevice Device;
    std::unique_ptr<TSimulatedTarget> Chip;
    std::string Error;
    std::unique_ptr<TGpioLines> Lines;
    std::unique_ptr<TPortToGpio> Port;
    std::unique_ptr<TIcsp> Icsp;
};

} // namespace tolvik::test

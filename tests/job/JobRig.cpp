#include "tests/job/JobRig.h"

#include "host/LptPorts.h"

namespace tolvik::test {

TJobRig::TJobRig(const TPart& chip, TSimSettings sim, const TTimingProfile& timing) {
    sim.Chip = *SimChipNamed(chip.Name);
    sim.Base = Lpt1Base;
    Chip = std::make_unique<TSimulatedTarget>(sim, Clock);
    Port = std::make_unique<TWriteCounter>(*Chip);
    Device = std::make_unique<TFixedDevice>(chip);
    Stack = std::make_unique<TLineStack>(State, *Port, Clock, *Device, TLineRecorders{}, timing);
    State.LptNumber = 1;
    State.LptBase = Lpt1Base;
    Icsp().ExitProgramMode();
    Port->Writes = 0;
}

} // namespace tolvik::test

#include "tests/reliability/FaultMatrix.h"

#include "job/WholeChipJob.h"
#include "tests/reliability/RunRig.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace tolvik::reliability {

namespace {

// SplitMix64: the same numbers from a seed on every machine and library.
class TRandom {
public:
    explicit TRandom(std::uint64_t seed) : State(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0..n-1
    unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }
    bool Chance(unsigned percent) { return Below(100) < percent; }
    template <typename T> const T& Pick(const std::vector<T>& from) {
        return from[Below(static_cast<unsigned>(from.size()))];
    }

private:
    std::uint64_t State;
};

constexpr std::uint16_t ProtectionBits = 0x3130; // CP and CPD of both variants at 1: off

struct TRecord {
    std::uint16_t ByteAddress = 0;
    std::uint8_t Type = 0;
    std::vector<std::uint8_t> Bytes;
    bool Config = false;
    bool Program = false;
};

std::string RecordText(const TRecord& r, bool lower) {
    unsigned sum = static_cast<unsigned>(r.Bytes.size()) + (r.ByteAddress >> 8) +
                   (r.ByteAddress & 0xFF) + r.Type;
    char field[16];
    std::snprintf(field, sizeof field, lower ? ":%02x%04x%02x" : ":%02X%04X%02X",
                  static_cast<unsigned>(r.Bytes.size()), static_cast<unsigned>(r.ByteAddress),
                  static_cast<unsigned>(r.Type));
    std::string text = field;
    for (std::uint8_t b : r.Bytes) {
        std::snprintf(field, sizeof field, lower ? "%02x" : "%02X", static_cast<unsigned>(b));
        text += field;
        sum += b;
    }
    std::snprintf(field, sizeof field, lower ? "%02x" : "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return text + field;
}

void AddWords(std::vector<TRecord>& records, std::uint16_t wordAddress,
              const std::vector<std::uint16_t>& words, std::size_t perRecord, bool config,
              bool program) {
    for (std::size_t i = 0; i < words.size(); i += perRecord) {
        TRecord r;
        r.ByteAddress = static_cast<std::uint16_t>((wordAddress + i) * 2);
        r.Config = config;
        r.Program = program;
        for (std::size_t k = i; k < std::min(words.size(), i + perRecord); ++k) {
            r.Bytes.push_back(static_cast<std::uint8_t>(words[k] & 0xFF));
            r.Bytes.push_back(static_cast<std::uint8_t>(words[k] >> 8));
        }
        records.push_back(std::move(r));
    }
}

std::uint16_t RandomWord(TRandom& rng) {
    const unsigned u = rng.Below(100);
    if (u < 5)
        return 0x3FFF;
    if (u < 10)
        return 0x0000;
    return static_cast<std::uint16_t>(rng.Below(0x4000));
}

void MakeImage(TRandom& rng, TFaultCase& c) {
    const unsigned words = c.Variant->ProgramWords;
    const unsigned size = rng.Below(100);
    if (size < 6) {
        for (std::uint16_t a = 0; a < words; ++a)
            c.Program[a] = RandomWord(rng);
    } else {
        const unsigned total =
            size < 20 ? (1000 + rng.Below(3000)) * words / 0x2000 : 1 + rng.Below(300);
        const unsigned segments = 1 + rng.Below(6);
        for (unsigned s = 0; s < segments; ++s) {
            const unsigned length = std::max(1u, total / segments);
            for (int attempt = 0; attempt < 20; ++attempt) {
                const unsigned start = rng.Below(words - std::min(length, words - 1));
                const bool free = std::none_of(
                    c.Program.lower_bound(static_cast<std::uint16_t>(start)), c.Program.end(),
                    [&](const auto& w) { return w.first < start + length; });
                if (!free)
                    continue;
                for (unsigned a = start; a < start + length; ++a)
                    c.Program[static_cast<std::uint16_t>(a)] = RandomWord(rng);
                break;
            }
        }
    }
    if (rng.Chance(60)) {
        auto config = static_cast<std::uint16_t>(rng.Below(0x4000));
        if (!rng.Chance(20))
            config |= ProtectionBits;
        c.Config = config;
    }
}

std::string MakeText(TRandom& rng, TFaultCase& c) {
    const std::vector<std::size_t> sizes = {1, 2, 4, 8, 16, 32, 127};
    const std::vector<std::string> lineEnds = {"\r\n", "\r\n", "\r\n", "\n", "\n", "\r"};
    for (std::size_t minimum = 1;; minimum *= 2) {
        std::vector<TRecord> records;
        // Runs of consecutive words, each cut into records of one size.
        auto it = c.Program.begin();
        while (it != c.Program.end()) {
            const std::uint16_t start = it->first;
            std::vector<std::uint16_t> run;
            std::uint16_t next = start;
            while (it != c.Program.end() && it->first == next) {
                run.push_back(it->second);
                ++next;
                ++it;
            }
            AddWords(records, start, run, std::max(minimum, rng.Pick(sizes)), false, true);
        }
        if (c.Config)
            AddWords(records, 0x2007, {*c.Config}, 1, true, false);
        c.Ids.clear();
        c.Eeprom.clear();
        if (rng.Chance(20)) { // ID locations: the window's run reads over them
            const std::vector<std::uint16_t> ids{static_cast<std::uint16_t>(rng.Below(0x4000)), 1,
                                                 2, 3};
            AddWords(records, 0x2000, ids, 4, false, false);
            for (std::uint16_t i = 0; i < ids.size(); ++i)
                c.Ids[static_cast<std::uint16_t>(0x2000 + i)] = ids[i];
        }
        if (rng.Chance(20)) { // data EEPROM at 0x4200: the window's run reads over it
            TRecord r;
            r.ByteAddress = 0x4200;
            for (unsigned i = 0, n = 2 + 2 * rng.Below(8); i < n; ++i)
                r.Bytes.push_back(static_cast<std::uint8_t>(rng.Below(256)));
            for (std::size_t i = 0; i < r.Bytes.size(); i += 2)
                c.Eeprom[static_cast<int>(i / 2)] = r.Bytes[i];
            records.push_back(std::move(r));
        }
        if (rng.Chance(50)) {
            for (std::size_t i = records.size(); i > 1; --i)
                std::swap(records[i - 1], records[rng.Below(static_cast<unsigned>(i))]);
        }
        const std::string& end = rng.Pick(lineEnds);
        const bool lower = rng.Chance(20);
        std::string text;
        if (rng.Chance(30)) {
            TRecord extended;
            extended.Type = 4;
            extended.Bytes = {0, 0};
            text += RecordText(extended, lower) + end;
        }
        std::size_t lastProgram = 0;
        std::size_t configAt = records.size();
        for (std::size_t i = 0; i < records.size(); ++i) {
            text += RecordText(records[i], lower) + end;
            if (records[i].Program)
                lastProgram = i;
            if (records[i].Config)
                configAt = i;
        }
        text += ":00000001FF" + end;
        c.ConfigBeforeProgram = configAt < lastProgram;
        if (text.size() <= static_cast<std::size_t>(HexBufferSize))
            return text;
    }
}

void MakeFault(TRandom& rng, TFaultCase& c) {
    TSimSettings& sim = c.Sim;
    sim.Seed = c.Seed;
    char name[64];
    bool preload = rng.Chance(30);
    switch (rng.Below(10)) {
    case 0:
        c.Fault = "none";
        c.FaultFree = true;
        break;
    case 1: {
        sim.NoiseProbability = rng.Pick(std::vector<double>{1e-4, 1e-3, 1e-2, 0.1});
        std::snprintf(name, sizeof name, "noise:%g", sim.NoiseProbability);
        c.Fault = name;
        break;
    }
    case 2: {
        c.Fault = "stuck";
        for (unsigned n = 1 + rng.Below(3); n > 0; --n) {
            std::uint16_t address = static_cast<std::uint16_t>(rng.Below(c.Variant->ProgramWords));
            if (!c.Program.empty() && rng.Chance(70)) {
                auto it = c.Program.begin();
                std::advance(it, rng.Below(static_cast<unsigned>(c.Program.size())));
                address = it->first;
            } else if (rng.Chance(30)) {
                address = 0x2007;
            }
            const auto mask = static_cast<std::uint16_t>(rng.Chance(50) ? 1u << rng.Below(14)
                                                                        : 1 + rng.Below(0x3FFF));
            sim.StuckBits.emplace_back(address, mask);
            std::snprintf(name, sizeof name, ":%04X:%04X", address, mask);
            c.Fault += name;
        }
        break;
    }
    case 3:
        sim.AbsentStuckAt = true;
        c.Fault = "absent1";
        break;
    case 4:
        sim.AbsentStuckAt = false;
        c.Fault = "absent0";
        break;
    case 5:
    case 6: {
        sim.SlowFactor = rng.Pick(std::vector<double>{1.5, 2.0, 4.0, 10.0});
        if (rng.Chance(50))
            sim.FailedCell = TFailedCellMode::SeededMix;
        std::snprintf(name, sizeof name, "slow:%g%s", sim.SlowFactor,
                      sim.FailedCell == TFailedCellMode::SeededMix ? ",mix" : "");
        c.Fault = name;
        break;
    }
    case 7:
        sim.CodeProtected = true;
        c.Fault = "protected";
        c.FaultFree = true;
        break;
    default:
        c.Fault = "preloaded";
        c.FaultFree = true;
        preload = true;
        break;
    }
    if (preload) {
        for (unsigned n = 1 + rng.Below(500); n > 0; --n)
            c.Preload[static_cast<std::uint16_t>(rng.Below(c.Variant->ProgramWords))] =
                static_cast<std::uint16_t>(rng.Below(0x4000));
        if (!sim.CodeProtected && rng.Chance(50))
            c.PreloadConfig = static_cast<std::uint16_t>(rng.Below(0x4000));
        if (c.Fault != "preloaded")
            c.Fault += "+preloaded";
    }
}

} // namespace

TFaultCase MakeFaultCase(std::uint64_t seed) {
    TFaultCase c;
    c.Seed = seed;
    TRandom rng(seed * 0x2545F4914F6CDD1Dull + 1);
    // A mix of the parts: every size of both families.
    c.Variant = &Parts()[rng.Below(static_cast<unsigned>(Parts().size()))];
    c.Sim.Chip = *SimChipNamed(c.Variant->Name);
    MakeImage(rng, c);
    c.Text = MakeText(rng, c);
    MakeFault(rng, c);
    return c;
}

TFaultCase MakeWholeChipCase(std::uint64_t seed) {
    TFaultCase c = MakeFaultCase(seed);
    c.WholeChip = true;
    TRandom rng(seed * 0x9E3779B97F4A7C15ull + 7);
    // More than the window's cases carry: IDs anywhere in 0x2000-0x2003,
    // EEPROM bytes anywhere in the part's, records appended before the end
    // record (later records win, as for program words).
    std::string records;
    const std::string end = c.Text.substr(c.Text.rfind(":00000001FF") + 11);
    if (rng.Chance(60)) {
        for (std::uint16_t a = 0x2000; a < 0x2004; ++a)
            if (rng.Chance(70)) {
                const auto word = static_cast<std::uint16_t>(RandomWord(rng));
                c.Ids[a] = word;
                TRecord r;
                r.ByteAddress = static_cast<std::uint16_t>(a * 2);
                r.Bytes = {static_cast<std::uint8_t>(word & 0xFF),
                           static_cast<std::uint8_t>(word >> 8)};
                records += RecordText(r, false) + end;
            }
    }
    if (rng.Chance(70)) {
        const auto bytes = static_cast<unsigned>(c.Variant->EepromBytes);
        const unsigned count = rng.Chance(10) ? bytes : 1 + rng.Below(40);
        const unsigned start = rng.Below(bytes + 1 - count);
        TRecord r;
        for (unsigned i = 0; i < count; ++i) {
            const auto byte = static_cast<std::uint8_t>(rng.Chance(5) ? 0xFF : rng.Below(256));
            c.Eeprom[static_cast<int>(start + i)] = byte;
            if (r.Bytes.empty())
                r.ByteAddress = static_cast<std::uint16_t>(0x4200 + 2 * (start + i));
            r.Bytes.push_back(byte);
            r.Bytes.push_back(0);
            if (r.Bytes.size() == 16 || i + 1 == count) {
                records += RecordText(r, false) + end;
                r.Bytes.clear();
            }
        }
    }
    if (c.Config && rng.Chance(30)) // code or data protection on: it must go on last
        c.Config = static_cast<std::uint16_t>(*c.Config & ~(rng.Chance(50) ? 0x0100U : 0x2000U));
    if (c.Config) {
        TRecord r;
        r.ByteAddress = 0x400E;
        r.Bytes = {static_cast<std::uint8_t>(*c.Config & 0xFF),
                   static_cast<std::uint8_t>(*c.Config >> 8)};
        records += RecordText(r, false) + end;
    }
    c.Text.insert(c.Text.rfind(":00000001FF"), records);
    if (!c.Sim.CodeProtected && rng.Chance(30))
        for (unsigned n = 1 + rng.Below(64); n > 0; --n)
            c.PreloadEeprom[static_cast<int>(
                rng.Below(static_cast<unsigned>(c.Variant->EepromBytes)))] =
                static_cast<std::uint8_t>(rng.Below(256));
    return c;
}

namespace {

// The whole-chip path as tolvik-cli's program runs it: the file read, then
// the whole-chip job (cell checks, device-ID check, erase, image, with block
// writes under any timing but the window's).
void RunWholeChip(const TFaultCase& fault, TRunRig& rig, TCaseVerdict& v) {
    const TChipImageText file = ParseChipImage(fault.Text, 0xFFFF, WidestParts());
    v.Loaded = file.Error == TIntelHexError::None && file.EndRecord;
    if (!v.Loaded) {
        v.Message = "file refused";
        return;
    }
    TJobRequest request;
    request.Device = {TDevicePolicy::Named, fault.Variant};
    const TJobResult result = TWholeChipJob(*rig.Icsp).Program(file.Image, request);
    v.Completed = result.Outcome == TJobOutcome::Completed;
    switch (result.Outcome) {
    case TJobOutcome::Completed:
        v.Message = "completed";
        break;
    case TJobOutcome::CellOutsideChip:
    case TJobOutcome::NothingToProgram:
        v.Loaded = false;
        v.Message = "file refused";
        break;
    case TJobOutcome::DeviceRefused:
        v.Message = "device ID check";
        break;
    case TJobOutcome::KeepEepromRefused:
        v.Message = "keep-EEPROM check";
        break;
    case TJobOutcome::RegionRefused:
        v.Message = "region refused";
        break;
    case TJobOutcome::OtherRegionChanged:
    case TJobOutcome::VerifyError:
        v.Message = "verify error";
        break;
    case TJobOutcome::Interrupted:
        v.Message = "interrupted";
        break;
    }
}

} // namespace

TCaseVerdict RunFaultCase(const TFaultCase& fault, const TTimingProfile& timing) {
    TRigOptions options;
    options.Timing = timing;
    options.Variant = fault.Variant;
    options.Sim = fault.Sim;
    TRunRig rig(options);
    for (const auto& [address, word] : fault.Preload)
        rig.Chip->SetProgramWord(address, word);
    if (fault.PreloadConfig)
        rig.Chip->SetConfigurationWord(*fault.PreloadConfig);

    for (const auto& [address, byte] : fault.PreloadEeprom)
        rig.Chip->SetEepromByte(static_cast<std::uint8_t>(address), byte);

    TCaseVerdict v;
    const auto& messages = rig.FrontEnd.Messages;
    if (fault.WholeChip) {
        RunWholeChip(fault, rig, v);
    } else {
        v.Loaded = rig.Load(fault.Text);
        if (v.Loaded)
            rig.Run();
        if (!messages.empty())
            v.Message = messages.back().second;
        v.Completed =
            v.Loaded && messages.size() == 1 && messages[0].first == TMessageKind::Completion;
    }

    const TSimulatedTarget& chip = *rig.Chip;
    v.ChipMatches = true;
    bool stale = false;
    char detail[96];
    for (std::uint16_t a = 0; a < fault.Variant->ProgramWords; ++a) {
        const auto it = fault.Program.find(a);
        const std::uint16_t have = chip.ProgramWord(a);
        if (it == fault.Program.end()) {
            const bool stuck = std::any_of(fault.Sim.StuckBits.begin(), fault.Sim.StuckBits.end(),
                                           [a](const auto& s) { return s.first == a; });
            if (have != 0x3FFF && !stuck && !stale && v.ChipMatches) {
                stale = true;
                std::snprintf(detail, sizeof detail, "word 0x%04X outside the file: 0x%04X", a,
                              have);
                v.Detail = detail;
            }
        } else if (have != it->second && v.ChipMatches) {
            v.ChipMatches = false;
            std::snprintf(detail, sizeof detail, "word 0x%04X: file 0x%04X, chip 0x%04X", a,
                          it->second, have);
            v.Detail = detail;
        }
    }
    // The configuration bits the part implements; the others read 1.
    const std::uint16_t mask = fault.Variant->ConfigImplemented;
    const std::uint16_t wantConfig = fault.Config.value_or(0x3FFF);
    if ((chip.ConfigurationWord() & mask) != (wantConfig & mask)) {
        // Without a configuration word in the file the word is only
        // expected blank, like any other word the file leaves out.
        const bool stuck = std::any_of(fault.Sim.StuckBits.begin(), fault.Sim.StuckBits.end(),
                                       [](const auto& s) { return s.first == 0x2007; });
        if (fault.Config ? v.ChipMatches : (!stuck && !stale && v.ChipMatches)) {
            std::snprintf(detail, sizeof detail, "configuration word: file 0x%04X, chip 0x%04X",
                          wantConfig, chip.ConfigurationWord());
            v.Detail = detail;
        }
        if (fault.Config)
            v.ChipMatches = false;
        else if (!stuck)
            stale = true;
    }
    if (fault.WholeChip) {
        // IDs and every EEPROM byte: the file's value, or erased.
        for (std::uint16_t a = 0x2000; a < 0x2004; ++a) {
            const auto it = fault.Ids.find(a);
            const std::uint16_t want = it != fault.Ids.end() ? it->second & 0x3FFF : 0x3FFF;
            const std::uint16_t have = chip.ConfigSpaceWord(a);
            if (have == want)
                continue;
            if (it != fault.Ids.end() && v.ChipMatches) {
                v.ChipMatches = false;
                std::snprintf(detail, sizeof detail, "ID 0x%04X: file 0x%04X, chip 0x%04X", a, want,
                              have);
                v.Detail = detail;
            } else if (it == fault.Ids.end()) {
                stale = true;
            }
        }
        for (int a = 0; a < fault.Variant->EepromBytes; ++a) {
            const auto it = fault.Eeprom.find(a);
            const std::uint8_t want = it != fault.Eeprom.end() ? it->second : 0xFF;
            const std::uint8_t have = chip.EepromByte(static_cast<std::uint8_t>(a));
            if (have == want)
                continue;
            if (it != fault.Eeprom.end() && v.ChipMatches) {
                v.ChipMatches = false;
                std::snprintf(detail, sizeof detail, "EEPROM %d: file 0x%02X, chip 0x%02X", a, want,
                              have);
                v.Detail = detail;
            } else if (it == fault.Eeprom.end()) {
                stale = true;
            }
        }
    }
    v.FalseSuccess = v.Completed && !v.ChipMatches;
    v.StaleOutsideFile = v.Completed && stale;
    v.Unexplained = !fault.WholeChip && !v.Completed &&
                    (messages.size() != 1 || messages[0].first == TMessageKind::Completion);
    v.FalseFailure = fault.FaultFree && !v.Completed;
    return v;
}

std::string Describe(const TFaultCase& fault, const TCaseVerdict& verdict) {
    std::string message = verdict.Message.substr(0, verdict.Message.find('\n'));
    char line[256];
    std::snprintf(line, sizeof line, "seed %llu %s%s fault %s words %zu%s: %s%s%s",
                  static_cast<unsigned long long>(fault.Seed), fault.WholeChip ? "whole-chip " : "",
                  ShortPartName(*fault.Variant).data(), fault.Fault.c_str(), fault.Program.size(),
                  !fault.Config               ? ""
                  : fault.ConfigBeforeProgram ? " +config (first)"
                                              : " +config",
                  verdict.Completed ? "completed" : "stopped", message.empty() ? "" : ", ",
                  message.c_str());
    std::string text = line;
    if (!verdict.Detail.empty())
        text += "; chip: " + verdict.Detail;
    return text;
}

} // namespace tolvik::reliability

#pragma once

#include <cstdint>

namespace tolvik {

// ICSP command codes as the programming specifications number them.
namespace IcspCommand {
constexpr std::uint8_t LoadConfiguration = 0x00;
constexpr std::uint8_t BulkEraseSetup1 = 0x01;
constexpr std::uint8_t LoadDataProgram = 0x02;
constexpr std::uint8_t LoadDataData = 0x03;
constexpr std::uint8_t ReadDataProgram = 0x04;
constexpr std::uint8_t ReadDataData = 0x05;
constexpr std::uint8_t IncrementAddress = 0x06;
constexpr std::uint8_t BulkEraseSetup2 = 0x07;
constexpr std::uint8_t BeginEraseProgramming = 0x08;
constexpr std::uint8_t BulkEraseProgram = 0x09;
constexpr std::uint8_t EndProgrammingShort = 0x0A; // End Programming of the 88x family
constexpr std::uint8_t BulkEraseData = 0x0B;
constexpr std::uint8_t EndProgramming = 0x17;
constexpr std::uint8_t BeginProgrammingOnly = 0x18;
constexpr std::uint8_t ChipErase = 0x1F;
} // namespace IcspCommand

} // namespace tolvik

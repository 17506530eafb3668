// SMPTE basic UMIDs (32 bytes): universal label, length, instance number, material number.
#pragma once
#include <array>
#include <cstdint>

namespace MXF {

using UMID = std::array<uint8_t, 32>;

// Material type codes (byte 10 of the label).
inline constexpr uint8_t kMaterialTypeGroupOfComponents = 13;
inline constexpr uint8_t kMaterialTypeNotIdentified = 15;
// Material number creation (high nibble of byte 11): 0x10 is the SMPTE method
// (time snap, random number, machine node).
inline constexpr uint8_t kMaterialNumberSMPTE = 16;
// Instance number creation (low nibble of byte 11): 2 is a 24-bit pseudo-random number.
inline constexpr uint8_t kInstanceNumberPseudoRandom = 2;

// Makes a new basic UMID. The material number is made by the SMPTE method: an 8-byte
// time snap (100 ns steps since 1582-10-15, big-endian), two random bytes and a
// six-byte node (random, with the multicast bit set so that it never names a real
// network card). timeSnapVersion selects the time snap form (1: the count above);
// reserved must be 0. The instance number is pseudo-random. Bytes are in the order
// SMPTE 330M gives them (big-endian fields).
UMID GenerateBasicUMID(uint8_t materialType, uint8_t materialNumberType,
                       uint8_t instanceNumberType, int timeSnapVersion, int reserved);

} // namespace MXF

#include "MXF/MXFUMID.h"

#include <chrono>
#include <random>

namespace MXF {
namespace {

// 100 ns steps between 1582-10-15 and 1970-01-01.
constexpr uint64_t kGregorianToUnix100ns = 0x01B21DD213814000ULL;

std::mt19937_64& Generator()
{
    thread_local std::mt19937_64 gen = [] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd()};
        return std::mt19937_64(seq);
    }();
    return gen;
}

uint64_t TimeSnap()
{
    using namespace std::chrono;
    const auto now = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    // Two UMIDs made within one 100 ns step still differ by their random parts.
    return static_cast<uint64_t>(now / 100) + kGregorianToUnix100ns;
}

} // namespace

UMID GenerateBasicUMID(uint8_t materialType, uint8_t materialNumberType,
                       uint8_t instanceNumberType, int timeSnapVersion, int /*reserved*/)
{
    UMID u{};
    // Universal label of a UMID (SMPTE 330M), version byte 1 as AAF files carry it.
    static constexpr uint8_t kLabel[10] = {0x06, 0x0A, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    for (int i = 0; i < 10; ++i)
        u[i] = kLabel[i];
    u[10] = materialType;
    u[11] = static_cast<uint8_t>((materialNumberType & 0xF0) | (instanceNumberType & 0x0F));
    u[12] = 0x13;  // length of the rest of a basic UMID

    auto& gen = Generator();
    const uint64_t r1 = gen();
    const uint64_t r2 = gen();
    u[13] = static_cast<uint8_t>(r1 >> 16);
    u[14] = static_cast<uint8_t>(r1 >> 8);
    u[15] = static_cast<uint8_t>(r1);

    uint64_t snap = timeSnapVersion == 1 ? TimeSnap() : r2;
    for (int i = 0; i < 8; ++i)
        u[16 + i] = static_cast<uint8_t>(snap >> (56 - 8 * i));
    u[24] = static_cast<uint8_t>(r1 >> 32);
    u[25] = static_cast<uint8_t>(r1 >> 40);
    for (int i = 0; i < 6; ++i)
        u[26 + i] = static_cast<uint8_t>(r2 >> (8 * i));
    u[26] |= 0x01;  // multicast bit: a random node, never a network card's address
    return u;
}

} // namespace MXF

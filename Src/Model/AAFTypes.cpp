/*
 * Packs AUIDs from words and compares mob ids by their raw bytes, so the equality, order and null
 * tests agree.
 */
#include "Model/AAFTypes.h"

AUID MakeAUID(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
    AUID id;
    id.Data1 = w0;
    id.Data2 = static_cast<uint16_t>(w1 >> 16);
    id.Data3 = static_cast<uint16_t>(w1 & 0xFFFF);
    for (int i = 0; i < 4; ++i) {
        // Highest byte first on any machine: w2 = 0x060E2B34 fills 06, 0E, 2B, 34.
        id.Data4[i] = static_cast<uint8_t>(w2 >> (24 - 8 * i));
        id.Data4[4 + i] = static_cast<uint8_t>(w3 >> (24 - 8 * i));
    }
    return id;
}

bool MobIDEquals(const MobID& a, const MobID& b)
{
    return std::memcmp(&a, &b, sizeof(MobID)) == 0;
}

bool MobIDLess(const MobID& a, const MobID& b)
{
    // memcmp compares as unsigned bytes.
    return std::memcmp(&a, &b, sizeof(MobID)) < 0;
}

bool IsNullMobID(const MobID& id)
{
    return MobIDEquals(id, kNullMobID);
}

/*
 * Makes random 16-byte identifiers and prints them as text. Creation draws two 64-bit numbers from
 * one generator shared by the whole process, spreads them over the bytes and then overwrites the
 * bits that mark the version and variant. Printing reads the bytes in index order, so byte 0 gives
 * the first two digits.
 */
#include "Platform/kvoGuid.h"
#include <mutex>
#include <random>

namespace kvocore::utility {

Guid Guid::CreateUnique()
{
    static std::mutex mutex;
    // Seeded once, on the first call. Each draw changes the engine's state, so the mutex must be
    // held around both draws; the bytes of g are local and need no lock after that.
    static std::mt19937_64 engine{std::random_device{}()};
    Guid g;
    {
        std::lock_guard lock(mutex);
        uint64_t a = engine(), b = engine();
        for (int i = 0; i < 8; ++i) {
            g.mBytes[i] = static_cast<uint8_t>(a >> (8 * i));
            g.mBytes[8 + i] = static_cast<uint8_t>(b >> (8 * i));
        }
    }
    // The high four bits become the version 4 and the low four stay random: 0xAB becomes 0x4B.
    g.mBytes[6] = static_cast<uint8_t>((g.mBytes[6] & 0x0F) | 0x40);
    // The top two bits become binary 10, the variant, and six random bits stay: 0xFF becomes 0xBF.
    g.mBytes[8] = static_cast<uint8_t>((g.mBytes[8] & 0x3F) | 0x80);
    return g;
}

UTF16String Guid::AsString() const
{
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    // Prefilled with dashes, so the loop writes digits only: 32 digits and 4 skipped places make
    // the 36 characters.
    UTF16String text(36, u'-');
    size_t at = 0;
    for (size_t i = 0; i < mBytes.size(); ++i) {
        // The index steps over a dash before bytes 4, 6, 8 and 10, which leaves the dashes at
        // positions 8, 13, 18 and 23.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            ++at; // past a dash
        text[at++] = kDigits[mBytes[i] >> 4];
        text[at++] = kDigits[mBytes[i] & 15];
    }
    return text;
}

} // namespace kvocore::utility

#include "Platform/kvoGuid.h"
#include <cstdio>
#include <mutex>
#include <random>

namespace kvocore::utility {

Guid Guid::CreateUnique()
{
    static std::mutex mutex;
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
    g.mBytes[6] = static_cast<uint8_t>((g.mBytes[6] & 0x0F) | 0x40);
    g.mBytes[8] = static_cast<uint8_t>((g.mBytes[8] & 0x3F) | 0x80);
    return g;
}

UTF16String Guid::AsString() const
{
    char text[40];
    const auto& b = mBytes;
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                  b[15]);
    return AsciiToUTF16(text);
}

} // namespace kvocore::utility

// Host time: integer ticks at 254016000000 ticks per second.
#pragma once
#include <compare>
#include <cstdint>

namespace kvomediatypes {

// Divides evenly by the common rates: 10160640000 ticks for a frame at 25 per second, 5292000 for
// a sample at 48000 Hz, 5760000 at 44100 Hz. A signed 64-bit count holds about 420 days either
// way.
constexpr int64_t kTicksPerSecond = 254016000000LL;

// A point in time or a duration as a plain tick count; the type does not tell the two apart.
class TickTime {
public:
    constexpr TickTime() = default;
    // Explicit, so that a bare number, perhaps frames or seconds, does not turn into ticks
    // unnoticed.
    constexpr explicit TickTime(int64_t ticks) : mTicks(ticks) {}

    constexpr int64_t GetTicks() const { return mTicks; }
    static constexpr TickTime TicksToTime(int64_t ticks) { return TickTime(ticks); }

    // Plain integer arithmetic without an overflow check. kTime_Invalid gets no special treatment,
    // so test for it before calculating: adding one tick to it gives a value that no longer equals
    // it.
    constexpr TickTime operator-(const TickTime& o) const { return TickTime(mTicks - o.mTicks); }
    constexpr TickTime operator+(const TickTime& o) const { return TickTime(mTicks + o.mTicks); }
    constexpr TickTime& operator+=(const TickTime& o) { mTicks += o.mTicks; return *this; }
    constexpr TickTime& operator-=(const TickTime& o) { mTicks -= o.mTicks; return *this; }
    // Compares the tick counts and also supplies ==. kTime_Invalid stands for -400000 seconds and
    // so sorts before zero.
    constexpr auto operator<=>(const TickTime&) const = default;

private:
    int64_t mTicks = 0;
};

// An unset in or out point.
inline constexpr TickTime kTime_Invalid{-101606400000000000LL};
// Equal to a default-constructed TickTime.
inline constexpr TickTime kTime_Zero{0};

} // namespace kvomediatypes

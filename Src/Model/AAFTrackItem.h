// AAF::TrackItem: base of clips and transitions. Positions and lengths in the model are host
// ticks (254016000000 a second): the reader turns each slot's edit units into ticks once, exactly
// (UnitsToTicks), and the writer turns them back at the rate of the slot it writes (TicksToUnits).
#pragma once
#include <cstdint>

namespace AAF {

class TrackItem {
public:
    TrackItem() = default;
    virtual ~TrackItem() = default;

    int64_t GetStart() const { return mStart; }
    void SetStart(int64_t start) { mStart = start; }
    int64_t GetLength() const { return mLength; }
    void SetLength(int64_t length) { mLength = length; }

protected:
    TrackItem(const TrackItem&) = default;
    TrackItem& operator=(const TrackItem&) = default;

private:
    int64_t mStart = 0;
    int64_t mLength = 0;
};

} // namespace AAF

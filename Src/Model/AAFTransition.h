// AAF::Transition: an effect between two clips that is also a track item
// (the effect is the first base, the track item the second).
#pragma once
#include <cstdint>
#include "Model/AAFEffect.h"
#include "Model/AAFTrackItem.h"

namespace AAF {

class Transition : public Effect, public TrackItem {
public:
    Transition() { SetNumberInputs(2); }
    ~Transition() override = default;

    // Ticks from the transition's start.
    int64_t GetCutPoint() const { return mCutPoint; }
    void SetCutPoint(int64_t cutPoint) { mCutPoint = cutPoint; }

private:
    int64_t mCutPoint = 0;
};

} // namespace AAF

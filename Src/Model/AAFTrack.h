// AAF::Track: one timeline track; owns its items and its whole-track effects.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>
#include "Model/AAFEffect.h"
#include "Model/AAFTrackItem.h"

namespace AAF {

class Track {
public:
    Track() = default;
    virtual ~Track();
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;

    // Appends, takes ownership and answers the item. GetItems answers the items in track-item
    // order (by start, transitions first at equal starts; stable otherwise), sorted when read
    // after a change. Null is ignored, and an item already on the track is not added again.
    TrackItem* AddItem(std::unique_ptr<TrackItem> item);
    // Appends a whole-track effect (pan, volume), takes ownership and answers it (null is ignored).
    Effect* AddEffect(std::unique_ptr<Effect> effect);

    const std::vector<TrackItem*>& GetItems() const;
    // Hands the items over in track-item order; the track is empty afterwards.
    std::vector<std::unique_ptr<TrackItem>> ReleaseItems();
    const std::vector<Effect*>& GetEffects() const { return mEffects; }
    uint32_t GetEffectCount() const { return static_cast<uint32_t>(mEffects.size()); }

    // Ticks (AAF::TrackItem).
    int64_t GetEndPosition() const { return mEndPosition; }
    void SetEndPosition(int64_t position) { mEndPosition = position; }
    // Audio channel type of an audio track: 0 mono, 1 stereo, 2 5.1.
    uint32_t GetChannelType() const { return mChannelType; }
    void SetChannelType(uint32_t type) { mChannelType = type; }

    // Track-item order: a before b when a starts earlier, or at the same start when
    // a is a transition and b is not.
    static bool ItemComesBefore(const TrackItem* a, const TrackItem* b);

private:
    mutable std::vector<TrackItem*> mItems;
    mutable bool mItemsSorted = true;
    std::unordered_set<const TrackItem*> mItemSet;
    std::vector<std::unique_ptr<TrackItem>> mOwnedItems;
    int64_t mEndPosition = 0;
    uint32_t mChannelType = 0;
    std::vector<Effect*> mEffects;
    std::vector<std::unique_ptr<Effect>> mOwnedEffects;
};

} // namespace AAF

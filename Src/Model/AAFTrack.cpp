#include "Model/AAFTrack.h"

#include <algorithm>
#include <unordered_set>

#include "Model/AAFTransition.h"

namespace AAF {

Track::~Track()
{
    // Each item once, even if it was listed more than once.
    std::unordered_set<TrackItem*> deleted;
    for (TrackItem* item : mItems)
        if (deleted.insert(item).second)
            delete item;
    std::unordered_set<Effect*> deletedEffects;
    for (Effect* e : mEffects)
        if (deletedEffects.insert(e).second)
            delete e;
}

bool Track::ItemComesBefore(const TrackItem* a, const TrackItem* b)
{
    if (a->GetStart() != b->GetStart())
        return a->GetStart() < b->GetStart();
    const bool aTransition = dynamic_cast<const Transition*>(a) != nullptr;
    const bool bTransition = dynamic_cast<const Transition*>(b) != nullptr;
    return aTransition && !bTransition;
}

void Track::AddItem(TrackItem* item)
{
    if (!item || std::find(mItems.begin(), mItems.end(), item) != mItems.end())
        return;
    // The result is that of appending and sorting stably, so items of the same kind at
    // the same start keep the order they came in. While the list is still in order
    // (no item's start was changed since), the new item goes straight to its place.
    if (std::is_sorted(mItems.begin(), mItems.end(), &Track::ItemComesBefore)) {
        mItems.insert(std::upper_bound(mItems.begin(), mItems.end(), item, &Track::ItemComesBefore), item);
        return;
    }
    mItems.push_back(item);
    std::stable_sort(mItems.begin(), mItems.end(), &Track::ItemComesBefore);
}

void Track::AddEffect(Effect* effect)
{
    if (effect && std::find(mEffects.begin(), mEffects.end(), effect) == mEffects.end())
        mEffects.push_back(effect);
}

} // namespace AAF

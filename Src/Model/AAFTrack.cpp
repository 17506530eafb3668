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
    if (!item || !mItemSet.insert(item).second)
        return;
    // Sorted stably when next read: the order of appending and sorting after each item,
    // without a pass over the whole track per item.
    mItems.push_back(item);
    mItemsSorted = false;
}

const std::vector<TrackItem*>& Track::GetItems() const
{
    if (!mItemsSorted) {
        if (!std::is_sorted(mItems.begin(), mItems.end(), &Track::ItemComesBefore))
            std::stable_sort(mItems.begin(), mItems.end(), &Track::ItemComesBefore);
        mItemsSorted = true;
    }
    return mItems;
}

void Track::AddEffect(Effect* effect)
{
    if (effect && std::find(mEffects.begin(), mEffects.end(), effect) == mEffects.end())
        mEffects.push_back(effect);
}

} // namespace AAF

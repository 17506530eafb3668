/*
 * Keeps a track's items as raw pointers in mItems, which get sorted, and as owners in mOwnedItems,
 * with mItemSet catching repeats. AddItem only marks the order as stale and GetItems sorts on the
 * next read. ReleaseItems reads through GetItems first, so ownership leaves in sorted order.
 */
#include "Model/AAFTrack.h"

#include <algorithm>
#include <unordered_set>

#include "Model/AAFTransition.h"

namespace AAF {

Track::~Track() = default;

bool Track::ItemComesBefore(const TrackItem* a, const TrackItem* b)
{
    if (a->GetStart() != b->GetStart())
        return a->GetStart() < b->GetStart();
    // With a clip and a transition both at 100, the transition comes first. Two items of one kind
    // compare false both ways, which lets the stable sort keep their order.
    const bool aTransition = dynamic_cast<const Transition*>(a) != nullptr;
    const bool bTransition = dynamic_cast<const Transition*>(b) != nullptr;
    return aTransition && !bTransition;
}

TrackItem* Track::AddItem(std::unique_ptr<TrackItem> item)
{
    if (!item)
        return nullptr;
    TrackItem* raw = item.get();
    // Handed over again: already owned.
    if (!mItemSet.insert(raw).second) {
        (void)item.release();
        // The second owner was released, not destroyed, because the first one still holds the
        // item.
        return raw;
    }
    // Sorted stably when next read: the order of appending and sorting after each item,
    // without a pass over the whole track per item.
    mItems.push_back(raw);
    mOwnedItems.push_back(std::move(item));
    mItemsSorted = false;
    return raw;
}

const std::vector<TrackItem*>& Track::GetItems() const
{
    // Only AddItem clears the flag: a SetStart on an item after this read does not cause a new
    // sort.
    if (!mItemsSorted) {
        if (!std::is_sorted(mItems.begin(), mItems.end(), &Track::ItemComesBefore))
            std::stable_sort(mItems.begin(), mItems.end(), &Track::ItemComesBefore);
        mItemsSorted = true;
    }
    return mItems;
}

std::vector<std::unique_ptr<TrackItem>> Track::ReleaseItems()
{
    // This refers to mItems itself, so mItems may be cleared only after the output is filled.
    const std::vector<TrackItem*>& sorted = GetItems();
    for (std::unique_ptr<TrackItem>& owned : mOwnedItems)
        (void)owned.release();
    std::vector<std::unique_ptr<TrackItem>> out;
    out.reserve(sorted.size());
    for (TrackItem* item : sorted)
        out.emplace_back(item);
    mOwnedItems.clear();
    mItems.clear();
    mItemSet.clear();
    mItemsSorted = true;
    return out;
}

Effect* Track::AddEffect(std::unique_ptr<Effect> effect)
{
    if (!effect)
        return nullptr;
    Effect* raw = effect.get();
    if (std::find(mEffects.begin(), mEffects.end(), raw) != mEffects.end()) {
        (void)effect.release();
        return raw;
    }
    mEffects.push_back(raw);
    mOwnedEffects.push_back(std::move(effect));
    return raw;
}

} // namespace AAF

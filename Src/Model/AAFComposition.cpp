/*
 * Fills a composition with tracks and markers and stores its edit rate and marks. The three add
 * methods go through AppendOnce, which keeps a raw pointer list for callers in step with a list of
 * owners.
 */
#include "Model/AAFComposition.h"

#include <algorithm>

#include "Model/TimeConversion.h"

namespace AAF {

namespace {
// Appends unless null or already owned: a child handed over twice stays owned once.
template <typename T>
T* AppendOnce(std::vector<T*>& list, std::vector<std::unique_ptr<T>>& owners, std::unique_ptr<T> item)
{
    if (!item)
        return nullptr;
    // Compared by address with the owners, not with the list, so the check covers whatever shares
    // that owner list.
    T* raw = item.get();
    for (const std::unique_ptr<T>& owner : owners)
        if (owner.get() == raw) {
            (void)item.release();
            return raw;
        }
    // The raw pointer stays valid after the move, since only ownership changes hands.
    list.push_back(raw);
    owners.push_back(std::move(item));
    return raw;
}
} // namespace

Composition::~Composition() = default;

Marker* Composition::AddMarker(std::unique_ptr<Marker> marker)
{
    return AppendOnce(mMarkers, mOwnedMarkers, std::move(marker));
}

Track* Composition::AddVideoTrack(std::unique_ptr<Track> track)
{
    // Video and audio tracks share mOwnedTracks, so a track already added as one kind is answered
    // but not listed again as the other.
    return AppendOnce(mVideoTracks, mOwnedTracks, std::move(track));
}

Track* Composition::AddAudioTrack(std::unique_ptr<Track> track)
{
    return AppendOnce(mAudioTracks, mOwnedTracks, std::move(track));
}

bool Composition::SetEditRateFromDouble(double rate)
{
    // Checked before the conversion, so mEditRate never takes a rational made from a rejected
    // rate.
    if (!IsUsableFrameRate(rate))
        return false;
    mEditRate = FrameRateToRational(rate);
    return true;
}

void Composition::SetMarkIns(kvomediatypes::TickTime video, kvomediatypes::TickTime audio)
{
    mVideoMarkIn = video;
    mAudioMarkIn = audio;
}

void Composition::GetMarkIns(kvomediatypes::TickTime& video, kvomediatypes::TickTime& audio) const
{
    video = mVideoMarkIn;
    audio = mAudioMarkIn;
}

void Composition::SetMarkOuts(kvomediatypes::TickTime video, kvomediatypes::TickTime audio)
{
    mVideoMarkOut = video;
    mAudioMarkOut = audio;
}

void Composition::GetMarkOuts(kvomediatypes::TickTime& video, kvomediatypes::TickTime& audio) const
{
    video = mVideoMarkOut;
    audio = mAudioMarkOut;
}

} // namespace AAF

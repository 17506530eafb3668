#include "Model/AAFComposition.h"

#include <algorithm>

#include "Model/TimeConversion.h"

namespace AAF {

namespace {
// Appends unless null or already listed (a child listed twice would be deleted twice).
template <typename T>
void AppendOnce(std::vector<T*>& list, T* item)
{
    if (item && std::find(list.begin(), list.end(), item) == list.end())
        list.push_back(item);
}
} // namespace

Composition::~Composition()
{
    for (Track* t : mVideoTracks)
        delete t;
    for (Track* t : mAudioTracks)
        delete t;
    for (Marker* m : mMarkers)
        delete m;
}

void Composition::AddMarker(Marker* marker)
{
    AppendOnce(mMarkers, marker);
}

void Composition::AddVideoTrack(Track* track)
{
    AppendOnce(mVideoTracks, track);
}

void Composition::AddAudioTrack(Track* track)
{
    AppendOnce(mAudioTracks, track);
}

bool Composition::SetEditRateFromDouble(double rate)
{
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

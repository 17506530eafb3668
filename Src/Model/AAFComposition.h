// AAF::Composition: one sequence or clip composition; owns its tracks and markers.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "Model/AAFMarker.h"
#include "Model/AAFTrack.h"
#include "Model/AAFTypes.h"
#include "Platform/kvoString.h"
#include "Platform/kvoTickTime.h"

namespace AAF {

// A plain store of values around the owned children: the setters don't derive one value from
// another, so length, edit rate, timecode and marks agree only if the caller sets them so.
class Composition {
public:
    Composition() = default;
    // Virtual, so that deleting a derived object through a Composition pointer also frees the
    // tracks and markers.
    virtual ~Composition();
    // Not copyable: a copied raw list would point at children that belong to the other
    // composition.
    Composition(const Composition&) = delete;
    Composition& operator=(const Composition&) = delete;

    // Each takes ownership and answers the child; null is ignored.
    Marker* AddMarker(std::unique_ptr<Marker> marker);
    // The answered pointer is for use only; it stays valid until the composition is destroyed, as
    // no method here removes a child.
    Track* AddVideoTrack(std::unique_ptr<Track> track);
    Track* AddAudioTrack(std::unique_ptr<Track> track);

    const kvocore::UTF16String& GetName() const { return mName; }
    void SetName(const kvocore::UTF16String& name) { mName = name; }
    // Host project object id (export) or serial id text (import).
    const kvocore::UTF16String& GetID() const { return mID; }
    void SetID(const kvocore::UTF16String& id) { mID = id; }
    const MobID& GetMobID() const { return mMobID; }
    void SetMobID(const MobID& id) { mMobID = id; }

    // The list itself is handed out, not a copy, so adding a track while iterating over it can
    // invalidate the iterators.
    const std::vector<Track*>& GetVideoTracks() const { return mVideoTracks; }
    const std::vector<Track*>& GetAudioTracks() const { return mAudioTracks; }
    const std::vector<Marker*>& GetMarkers() const { return mMarkers; }

    Rational GetEditRate() const { return mEditRate; }
    // Stores the rate unchecked, a zero denominator included; SetEditRateFromDouble is the one
    // that can refuse.
    void SetEditRate(Rational rate) { mEditRate = rate; }
    // Through FrameRateToRational; a rejected rate (0 or less) changes nothing: false.
    bool SetEditRateFromDouble(double rate);

    // Ticks, like every position of the model (AAF::TrackItem); the edit rate is the rate its
    // frames and timecode are shown at.
    int64_t GetLength() const { return mLength; }
    // Stored as given; adding tracks does not change it.
    void SetLength(int64_t length) { mLength = length; }
    bool IsDropFrame() const { return mDropFrame; }
    void SetDropFrame(bool drop) { mDropFrame = drop; }
    bool IsSubclip() const { return mSubclip; }
    void SetSubclip(bool subclip) { mSubclip = subclip; }
    void GetSubclipSourceMobID(MobID& id) const { id = mSubclipSourceMobID; }
    const MobID& GetSubclipSourceMobID() const { return mSubclipSourceMobID; }
    void SetSubclipSourceMobID(const MobID& id) { mSubclipSourceMobID = id; }

    // Both marks are replaced together; to change only one, pass the other's current value from
    // GetMarkIns.
    void SetMarkIns(kvomediatypes::TickTime video, kvomediatypes::TickTime audio);
    void GetMarkIns(kvomediatypes::TickTime& video, kvomediatypes::TickTime& audio) const;
    void SetMarkOuts(kvomediatypes::TickTime video, kvomediatypes::TickTime audio);
    void GetMarkOuts(kvomediatypes::TickTime& video, kvomediatypes::TickTime& audio) const;

    uint32_t GetFrameWidth() const { return mFrameWidth; }
    uint32_t GetFrameHeight() const { return mFrameHeight; }
    void SetFrameSize(uint32_t width, uint32_t height) { mFrameWidth = width; mFrameHeight = height; }

    int64_t GetSubclipFullLength() const { return mSubclipFullLength; }
    void SetSubclipFullLength(int64_t length) { mSubclipFullLength = length; }
    int64_t GetTimecodeStart() const { return mTimecodeStart; }
    // Counted in frames, unlike the length and other positions in ticks.
    void SetTimecodeStart(int64_t frames) { mTimecodeStart = frames; }
    uint32_t GetTimecodeFPS() const { return mTimecodeFPS; }
    void SetTimecodeFPS(uint32_t fps) { mTimecodeFPS = fps; }

private:
    kvocore::UTF16String mName;
    kvocore::UTF16String mID;
    MobID mMobID{};
    // The children in order; the owners below hold them.
    std::vector<Track*> mVideoTracks;
    std::vector<Track*> mAudioTracks;
    // Holds video and audio tracks together, in the order they were added, so an index here does
    // not match an index in either track list.
    std::vector<std::unique_ptr<Track>> mOwnedTracks;
    std::vector<std::unique_ptr<Marker>> mOwnedMarkers;
    // The default is 30000/1001, about 29.97 frames per second, which goes with the drop-frame
    // default and the timecode base of 30 below.
    Rational mEditRate{30000, 1001};
    int64_t mLength = 0;
    // Same order as mOwnedMarkers, which holds the ownership.
    std::vector<Marker*> mMarkers;
    bool mDropFrame = true;
    bool mSubclip = false;
    MobID mSubclipSourceMobID{};
    // The four marks hold kTime_Invalid until set, which tells a missing mark from one at time 0.
    kvomediatypes::TickTime mVideoMarkIn = kvomediatypes::kTime_Invalid;
    kvomediatypes::TickTime mVideoMarkOut = kvomediatypes::kTime_Invalid;
    kvomediatypes::TickTime mAudioMarkIn = kvomediatypes::kTime_Invalid;
    kvomediatypes::TickTime mAudioMarkOut = kvomediatypes::kTime_Invalid;
    uint32_t mFrameWidth = 720;
    uint32_t mFrameHeight = 480;
    int64_t mSubclipFullLength = 0;
    int64_t mTimecodeStart = 0;
    // A whole number of frames per second, held apart from mEditRate: 30 here for a rate of
    // 30000/1001.
    uint32_t mTimecodeFPS = 30;
};

} // namespace AAF

// TessAAF::Transition: a transition with the host's settings, named as the
// project XML names them.
#pragma once
#include <cstdint>
#include "Model/AAFTransition.h"
#include "Platform/kvoString.h"

namespace TessAAF {

// Plain value holder: each setter stores what it gets, with no range check and no effect on other
// fields, so keeping them consistent is up to the caller. A new object runs from 0 to 100 percent,
// not reversed, on track index 0, with both clip flags false.
class Transition : public AAF::Transition {
public:
    Transition() = default;
    ~Transition() override = default;

    // A reference to the member, so a later SetMatchName shows through it; copy the text to keep
    // the old value.
    const kvocore::UTF16String& GetMatchName() const { return mMatchName; }
    void SetMatchName(const kvocore::UTF16String& name) { mMatchName = name; }
    const kvocore::UTF16String& GetDisplayName() const { return mDisplayName; }
    void SetDisplayName(const kvocore::UTF16String& name) { mDisplayName = name; }
    double GetStartPercent() const { return mStartPercent; }
    void SetStartPercent(double p) { mStartPercent = p; }
    double GetEndPercent() const { return mEndPercent; }
    void SetEndPercent(double p) { mEndPercent = p; }
    // Host wipe direction code.
    uint32_t GetDirection() const { return mDirection; }
    void SetDirection(uint32_t d) { mDirection = d; }
    uint32_t GetTrackIndex() const { return mTrackIndex; }
    void SetTrackIndex(uint32_t i) { mTrackIndex = i; }
    bool IsReversed() const { return mReverse; }
    void SetReversed(bool r) { mReverse = r; }
    const kvocore::UTF16String& GetObjectID() const { return mObjectID; }
    void SetObjectID(const kvocore::UTF16String& id) { mObjectID = id; }
    bool HasIncomingClip() const { return mHasIncomingClip; }
    void SetHasIncomingClip(bool v) { mHasIncomingClip = v; }
    bool HasOutgoingClip() const { return mHasOutgoingClip; }
    void SetHasOutgoingClip(bool v) { mHasOutgoingClip = v; }

private:
    kvocore::UTF16String mMatchName;
    kvocore::UTF16String mDisplayName;
    double mStartPercent = 0.0;
    // The scale is 0 to 100, not 0 to 1, so half way is 50.0.
    double mEndPercent = 100.0;
    uint32_t mDirection = 0;
    uint32_t mTrackIndex = 0;
    bool mReverse = false;
    kvocore::UTF16String mObjectID;
    // Stored flags, not worked out from any clip; they stay false until set.
    bool mHasIncomingClip = false;
    bool mHasOutgoingClip = false;
};

} // namespace TessAAF

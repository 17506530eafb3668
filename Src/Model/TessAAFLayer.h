// TessAAF::Layer: one clip as the host sees it: host times, speed, and the
// keyframe lists of its motion, opacity and level (owned).
#pragma once
#include <cstdint>
#include <memory>
#include "Model/AAFClip.h"
#include "Model/KeyframeList.h"

namespace TessAAF {

class Layer : public AAF::Clip {
public:
    Layer() = default;
    ~Layer() override;

    // Creates the six keyframe lists with their start values (scale X and Y
    // "100.0", position "0.5:0.5" as a "Point", rotation "0.0", opacity "100.0",
    // level "0.5"). Lists that already exist are kept.
    virtual void CreateDefaultParams();

    // Null until CreateDefaultParams.
    KeyframeList* GetScaleXKeyframes() const { return mScaleX.get(); }
    KeyframeList* GetScaleYKeyframes() const { return mScaleY.get(); }
    KeyframeList* GetPositionKeyframes() const { return mPosition.get(); }
    KeyframeList* GetRotationKeyframes() const { return mRotation.get(); }
    KeyframeList* GetOpacityKeyframes() const { return mOpacity.get(); }
    KeyframeList* GetLevelKeyframes() const { return mLevel.get(); }

    // The legacy export's "Picture-In-Picture" effect; not owned through this field
    // (it is one of the clip's effects).
    AAF::Effect* GetPictureInPictureEffect() const { return mPictureInPicture; }
    void SetPictureInPictureEffect(AAF::Effect* effect) { mPictureInPicture = effect; }
    bool IsPictureScaleSet() const { return mPictureScaleSet; }
    void SetPictureScaleSet(bool set) { mPictureScaleSet = set; }

    const kvocore::UTF16String& GetClipName() const { return mClipName; }
    void SetClipName(const kvocore::UTF16String& name) { mClipName = name; }

    // Host audio channel type: 0 mono, 1 stereo, 2 5.1.
    uint32_t GetChannelType() const { return mChannelType; }
    void SetChannelType(uint32_t type) { mChannelType = type; }

    int64_t GetSourceInTicks() const { return mSourceInTicks; }
    void SetSourceInTicks(int64_t ticks) { mSourceInTicks = ticks; }
    int64_t GetSourceLengthTicks() const { return mSourceLengthTicks; }
    void SetSourceLengthTicks(int64_t ticks) { mSourceLengthTicks = ticks; }
    int64_t GetStartTicks() const { return mStartTicks; }
    void SetStartTicks(int64_t ticks) { mStartTicks = ticks; }
    int64_t GetLengthTicks() const { return mLengthTicks; }
    void SetLengthTicks(int64_t ticks) { mLengthTicks = ticks; }

    double GetSpeed() const { return mSpeed; }
    void SetSpeed(double speed) { mSpeed = speed; }

private:
    int64_t mSourceInTicks = 0;
    int64_t mSourceLengthTicks = 0;
    int64_t mStartTicks = 0;
    int64_t mLengthTicks = 0;
    double mSpeed = 1.0;
    kvocore::UTF16String mClipName;
    std::unique_ptr<KeyframeList> mScaleX;
    std::unique_ptr<KeyframeList> mScaleY;
    std::unique_ptr<KeyframeList> mPosition;
    std::unique_ptr<KeyframeList> mRotation;
    std::unique_ptr<KeyframeList> mOpacity;
    std::unique_ptr<KeyframeList> mLevel;
    uint32_t mChannelType = 1;
    AAF::Effect* mPictureInPicture = nullptr;
    bool mPictureScaleSet = false;
};

} // namespace TessAAF

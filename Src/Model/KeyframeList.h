// KeyframeList: a start keyframe with the static value, followed by timed
// keyframes in the order they were added. Owns every keyframe.
#pragma once
#include <string_view>
#include <vector>
#include "Model/Keyframe.h"

class KeyframeList {
public:
    // The start keyframe carries the value at kStartKeyframeTicks.
    KeyframeList(const kvocore::UTF16String& startValue, std::u16string_view valueType = {});
    ~KeyframeList();
    KeyframeList(const KeyframeList&) = delete;
    KeyframeList& operator=(const KeyframeList&) = delete;

    const Keyframe* GetStartKeyframe() const { return mStart; }
    // Takes ownership and deletes the keyframe it replaces (null is ignored).
    void SetStartKeyframe(Keyframe* keyframe);
    // Appends and takes ownership (null is ignored).
    void AddKeyframe(Keyframe* keyframe);
    // Orders the keyframes by time; keyframes of equal time keep their order.
    void SortKeyframesByTime();
    const std::vector<Keyframe*>& GetKeyframes() const { return mKeyframes; }
    const std::u16string& GetValueType() const { return mValueType; }

    // The encoded texts of all keyframes in list order; empty for an empty list.
    kvocore::UTF16String GetKeyframesText() const;
    // The first keyframe's text when there is one, else the start keyframe's.
    kvocore::UTF16String GetStartKeyframeText() const;

    // Splits a list text into its keyframes' (time, value) pairs; texts without a
    // time are skipped.
    static std::vector<std::pair<int64_t, kvocore::UTF16String>> ParseKeyframesText(std::u16string_view text);

private:
    Keyframe* mStart;
    std::vector<Keyframe*> mKeyframes;
    std::u16string mValueType;
};

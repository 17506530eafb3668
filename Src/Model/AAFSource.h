// AAF::Source: one media source of the model (a master mob's media file or
// channel files, rates, frame size, flags, MXF header metadata). Copyable: a copy
// shares the MXF metadata handle.
#pragma once
#include <cstdint>
#include <vector>
#include "Model/AAFTypes.h"
#include "Model/MXFMetadataRef.h"
#include "Platform/kvoString.h"

namespace AAF {

// The setters store what they are given and do not check one field against another. Only the two
// rate setters derive a second value, so other related fields must be kept in step by the caller.
class Source {
public:
    Source() = default;
    Source(const Source&) = default;
    Source& operator=(const Source&) = default;
    // With the copy operations and destructor declared, the class has no implicit move: moving a
    // Source copies its strings and lists.
    virtual ~Source() = default;

    const kvocore::UTF16String& GetMediaPath() const { return mMediaPath; }
    void SetMediaPath(const kvocore::UTF16String& path) { mMediaPath = path; }
    // One media file per channel (export).
    const std::vector<kvocore::UTF16String>& GetChannelPaths() const { return mChannelPaths; }
    // Appends without looking for duplicates, so the list keeps the order of the calls. The single
    // media path is not touched.
    void AddChannelPath(const kvocore::UTF16String& path) { mChannelPaths.push_back(path); }

    const kvocore::UTF16String& GetName() const { return mName; }
    void SetName(const kvocore::UTF16String& name) { mName = name; }
    const kvocore::UTF16String& GetTapeName() const { return mTapeName; }
    void SetTapeName(const kvocore::UTF16String& name) { mTapeName = name; }

    const std::vector<MobID>& GetSourceMobIDs() const { return mSourceMobIDs; }
    // Appends in call order; an id added twice is listed twice.
    void AddSourceMobID(const MobID& id) { mSourceMobIDs.push_back(id); }

    // The reader's serial text or the export's footage id.
    const kvocore::UTF16String& GetIDText() const { return mIDText; }
    void SetIDText(const kvocore::UTF16String& id) { mIDText = id; }

    int64_t GetLength() const { return mLength; }
    void SetLength(int64_t length) { mLength = length; }
    int64_t GetSourceStart() const { return mSourceStart; }
    void SetSourceStart(int64_t start) { mSourceStart = start; }
    int64_t GetTimecodeStart() const { return mTimecodeStart; }
    // Counted in frames. The drop-frame flag is separate and is not changed here.
    void SetTimecodeStart(int64_t frames) { mTimecodeStart = frames; }
    int64_t GetMediaLength() const { return mMediaLength; }
    // Independent of SetLength: setting one length leaves the other as it was.
    void SetMediaLength(int64_t length) { mMediaLength = length; }

    bool HasVideo() const { return mHasVideo; }
    void SetHasVideo(bool v) { mHasVideo = v; }
    bool HasAudio() const { return mHasAudio; }
    void SetHasAudio(bool v) { mHasAudio = v; }
    bool HasPulldown() const { return mHasPulldown; }
    void SetHasPulldown(bool v) { mHasPulldown = v; }
    bool IsDropFrame() const { return mDropFrame; }
    void SetDropFrame(bool v) { mDropFrame = v; }

    uint32_t GetChannelCount() const { return mChannelCount; }
    void SetChannelCount(uint32_t n) { mChannelCount = n; }
    const std::vector<uint32_t>& GetChannelIDs() const { return mChannelIDs; }
    // Replaces the whole list, while AddChannelID extends it. Neither updates the channel count,
    // which has its own setter.
    void SetChannelIDs(const std::vector<uint32_t>& ids) { mChannelIDs = ids; }
    void AddChannelID(uint32_t id) { mChannelIDs.push_back(id); }

    uint32_t GetWidth() const { return mWidth; }
    void SetWidth(uint32_t w) { mWidth = w; }
    uint32_t GetHeight() const { return mHeight; }
    void SetHeight(uint32_t h) { mHeight = h; }

    // Video edit rate; the setter also stores numerator / denominator (0.0 for a
    // zero denominator).
    Rational GetFrameRate() const { return mFrameRate; }
    // Use this rather than writing the fraction alone, since readers of GetFrameRateValue rely on
    // the stored double: 30000/1001 gives about 29.97.
    void SetFrameRate(Rational rate);
    double GetFrameRateValue() const { return mFrameRateValue; }
    // Audio sample rate; the setter also stores its value.
    Rational GetSampleRate() const { return mSampleRate; }
    void SetSampleRate(Rational rate);
    double GetSampleRateValue() const { return mSampleRateValue; }

    bool IsStill() const { return mStill; }
    void SetStill(bool v) { mStill = v; }

    // The master mob the source belongs to (for an MXF file, its material package).
    void GetMasterMobID(MobID& id) const { id = mMasterMobID; }
    // The reference follows later SetMasterMobID calls and lasts only as long as the source; the
    // overload above copies the id out instead.
    const MobID& GetMasterMobID() const { return mMasterMobID; }
    void SetMasterMobID(const MobID& id) { mMasterMobID = id; }

    const MXFMetadataRef& GetMXFMetadata() const { return mMXFMetadata; }
    void SetMXFMetadata(const MXFMetadataRef& metadata) { mMXFMetadata = metadata; }

private:
    kvocore::UTF16String mMediaPath;
    std::vector<kvocore::UTF16String> mChannelPaths;
    kvocore::UTF16String mName;
    kvocore::UTF16String mTapeName;
    std::vector<MobID> mSourceMobIDs;
    kvocore::UTF16String mIDText;
    int64_t mLength = 0;
    int64_t mSourceStart = 0;
    int64_t mTimecodeStart = 0;
    int64_t mMediaLength = 0;
    bool mHasVideo = false;
    bool mHasAudio = false;
    bool mHasPulldown = false;
    // Starts as true, so a source with non-drop timecode needs an explicit SetDropFrame(false).
    bool mDropFrame = true;
    uint32_t mChannelCount = 0;
    std::vector<uint32_t> mChannelIDs;
    // The default is a 720 x 480 frame, not zero, so these fields alone cannot tell whether a size
    // was ever set.
    uint32_t mWidth = 720;
    uint32_t mHeight = 480;
    // Zero over one rather than 0/0: the denominator can be divided by, and the value agrees with
    // the 0.0 default of the stored double.
    Rational mFrameRate{0, 1};
    Rational mSampleRate{0, 1};
    double mFrameRateValue = 0.0;
    double mSampleRateValue = 0.0;
    bool mStill = false;
    MXFMetadataRef mMXFMetadata;
    // Zeroed at the start, which equals kNullMobID, so IsNullMobID tells whether an id has been
    // set.
    MobID mMasterMobID{};
};

} // namespace AAF

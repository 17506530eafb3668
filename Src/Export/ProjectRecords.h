// The export's records of master clips, clips, media and sources. Each reads one object element
// when constructed (every field at its default for a null element) and is immutable afterwards;
// it owns the sub-records it builds. Source records come from the project's cache and are not
// owned here.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Export/ExportProject.h"
#include "Platform/kvoTickTime.h"

namespace TessAAFExport {

using kvomediatypes::TickTime;

class MarkerListRecord;

// Base of the records: the element and its id.
class Item {
public:
    explicit Item(const Element* element) : mElement(element), mID(ElementID(element)) {}
    virtual ~Item() = default;
    const Element* GetElement() const { return mElement; }
    Text GetID() const { return mID; }
    const Text& ID() const { return mID; }

private:
    const Element* mElement;
    Text mID;
};

class VideoSettingsRecord : public Item {
public:
    VideoSettingsRecord(const Element* e, const ExportProject& project);
    int64_t GetFrameRate() const { return mFrameRate; } // ticks per frame, 0 when missing
private:
    int64_t mFrameRate = 0;
};

class ProjectSettingsRecord : public Item {
public:
    ProjectSettingsRecord(const Element* e, const ExportProject& project);
    const VideoSettingsRecord* GetVideoSettings() const { return mVideoSettings.get(); }

private:
    std::unique_ptr<VideoSettingsRecord> mVideoSettings;
};

class ContentRecord {
public:
    explicit ContentRecord(const Element* content);
    TickTime GetStartBoundary() const { return mStart; }
    TickTime GetEndBoundary() const { return mEnd; }
    bool HasBothBoundaries() const;

private:
    TickTime mStart = kvomediatypes::kTime_Invalid;
    TickTime mEnd = kvomediatypes::kTime_Invalid;
};

class VideoStreamRecord : public Item {
public:
    VideoStreamRecord(const Element* e, const ExportProject& project);
    int64_t GetDuration() const { return mDuration; }
    int64_t GetFrameRate() const { return mFrameRate; }
    // 0 when FrameRect is missing or unreadable.
    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }
    bool HasFrameSize() const { return mWidth > 0 && mHeight > 0; }
    bool GetRemovePulldown() const { return mRemovePulldown; }
    bool IsStill() const { return mStill; }

private:
    int64_t mDuration = 0;
    int64_t mFrameRate = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    bool mRemovePulldown = false;
    bool mStill = false;
};

class AudioStreamRecord : public Item {
public:
    AudioStreamRecord(const Element* e, const ExportProject& project);
    int64_t GetDuration() const { return mDuration; }
    int64_t GetFrameRate() const { return mFrameRate; } // ticks per sample
    uint32_t GetChannelCount() const { return mChannelCount; }

private:
    int64_t mDuration = 0;
    int64_t mFrameRate = 0;
    uint32_t mChannelCount = 1;
};

class MediaRecord : public Item {
public:
    MediaRecord(const Element* e, const ExportProject& project);
    // ActualMediaFilePath, or FilePath when that is empty, after GeneratedMediaName.
    const Text& GetMediaPath() const { return mMediaPath; }
    const Text& GetTapeName() const { return mTapeName; }
    const Text& GetAlternateTapeName() const { return mAlternateTapeName; }
    int64_t GetStart() const { return mStart; }
    const VideoStreamRecord* GetVideoStream() const { return mVideoStream.get(); }
    const AudioStreamRecord* GetAudioStream() const { return mAudioStream.get(); }

private:
    Text mMediaPath;
    Text mTapeName;
    Text mAlternateTapeName;
    int64_t mStart = 0;
    std::unique_ptr<VideoStreamRecord> mVideoStream;
    std::unique_ptr<AudioStreamRecord> mAudioStream;
};

// A clip's source: the content boundaries, and a media or a nested sequence.
class Source : public Item {
public:
    Source(const Element* e, TextView classElementName, const ExportProject& project);
    ~Source() override = default;
    TickTime GetStartBoundary() const { return mContent.GetStartBoundary(); }
    TickTime GetEndBoundary() const { return mContent.GetEndBoundary(); }
    const ContentRecord& GetContent() const { return mContent; }

private:
    ContentRecord mContent;
};

class MediaSource : public Source {
public:
    MediaSource(const Element* e, const ExportProject& project);
    // "AudioStream", "VideoStream" or empty, by the element's name.
    const Text& GetStreamKind() const { return mStreamKind; }
    bool IsAudio() const { return mStreamKind == u"AudioStream"; }
    const MediaRecord& GetMedia() const { return *mMedia; }

private:
    Text mStreamKind;
    std::unique_ptr<MediaRecord> mMedia;
};

class SequenceSource : public Source {
public:
    SequenceSource(const Element* e, const ExportProject& project);
    const Text& GetSequenceID() const { return mSequenceID; }
    int64_t GetOriginalDuration() const { return mOriginalDuration; }

private:
    Text mSequenceID;
    int64_t mOriginalDuration = 0;
};

// The source record that fits the element's name, or null.
std::unique_ptr<Source> CreateSource(const Element* e, const ExportProject& project);

class LoggingInfoRecord : public Item {
public:
    LoggingInfoRecord(const Element* e, const ExportProject& project);
    int32_t GetTimecodeFormat() const { return mTimecodeFormat; }
    const Text& GetTapeName() const { return mTapeName; }

private:
    int32_t mTimecodeFormat = 0;
    Text mTapeName;
};

class MasterClipRecord : public Item {
public:
    MasterClipRecord(const Element* e, const ExportProject& project);
    // Resolves the clip and source ids through the index (null for ids not indexed).
    void ResolveElements(const ExportProject& project);

    const LoggingInfoRecord* GetLoggingInfo() const { return mLoggingInfo.get(); }
    const Text& GetName() const { return mName; }
    const std::vector<Text>& GetClipIDs() const { return mClipIDs; }
    const std::vector<Text>& GetSourceIDs() const { return mSourceIDs; }
    const std::vector<const Element*>& GetClipElements() const { return mClipElements; }
    const std::vector<const Element*>& GetSourceElements() const { return mSourceElements; }
    // True when a source element is a video or audio sequence source.
    bool HasSequenceSource() const;

private:
    std::unique_ptr<LoggingInfoRecord> mLoggingInfo;
    Text mName;
    std::vector<Text> mClipIDs;
    std::vector<Text> mSourceIDs;
    std::vector<const Element*> mClipElements;
    std::vector<const Element*> mSourceElements;
};

class TimeRemappingRecord : public Item {
public:
    TimeRemappingRecord(const Element* e, const ExportProject& project);
    bool HasNoKeyframes() const { return mNoKeyframes; }

private:
    bool mNoKeyframes = true;
};

class ClipRecord : public Item {
public:
    ClipRecord(const Element* e, ExportProject& project);
    ~ClipRecord() override;
    // The raw times (kTime_Invalid when unset).
    TickTime GetRawInPoint() const { return mInPoint; }
    TickTime GetRawOutPoint() const { return mOutPoint; }
    // Negative times (the unset mark too) given as 0.
    TickTime GetInPoint() const;
    TickTime GetOutPoint() const;
    bool IsInPointSet() const { return mInPoint != kvomediatypes::kTime_Invalid; }
    bool IsOutPointSet() const { return mOutPoint != kvomediatypes::kTime_Invalid; }
    bool GetPlayBackwards() const { return mPlayBackwards; }
    float GetPlaybackSpeed() const { return mPlaybackSpeed; }
    Source* GetSource() const { return mSource; }
    int32_t GetFrameHold() const { return mFrameHold; }
    const TimeRemappingRecord* GetTimeRemapping() const { return mTimeRemapping.get(); }

private:
    TickTime mInPoint = kvomediatypes::kTime_Invalid;
    TickTime mOutPoint = kvomediatypes::kTime_Invalid;
    bool mPlayBackwards = false;
    float mPlaybackSpeed = 1.0f;
    Source* mSource = nullptr;
    int32_t mFrameHold = 0;
    std::unique_ptr<TimeRemappingRecord> mTimeRemapping;
};

class VideoClipRecord : public ClipRecord {
public:
    VideoClipRecord(const Element* e, ExportProject& project);
    ~VideoClipRecord() override;
    const MarkerListRecord* GetMarkers() const { return mMarkers.get(); }

private:
    std::unique_ptr<MarkerListRecord> mMarkers;
};

class SecondaryContentItemRecord : public Item {
public:
    SecondaryContentItemRecord(const Element* e, ExportProject& project);
    int64_t GetChannelIndex() const { return mChannelIndex; }
    Source* GetSource() const { return mSource; }

private:
    int64_t mChannelIndex = 0;
    Source* mSource = nullptr;
};

class AudioClipRecord : public ClipRecord {
public:
    AudioClipRecord(const Element* e, ExportProject& project);
    bool IsMonoAsStereo() const { return mMonoAsStereo; }
    const std::vector<std::unique_ptr<SecondaryContentItemRecord>>& GetSecondaryContents() const
    {
        return mSecondaryContents;
    }

private:
    bool mMonoAsStereo = false;
    std::vector<std::unique_ptr<SecondaryContentItemRecord>> mSecondaryContents;
};

class SubClipRecord : public Item {
public:
    SubClipRecord(const Element* e, ExportProject& project);
    const Text& GetName() const { return mName; }
    // At most one of the two; none when the clip's id is not indexed.
    const VideoClipRecord* GetVideoClip() const { return mVideoClip.get(); }
    const AudioClipRecord* GetAudioClip() const { return mAudioClip.get(); }
    const ClipRecord* GetClip() const;
    // With its element lists resolved, from the project's cache; never null (the record of a
    // null element when the SubClip has no MasterClip or it is not indexed).
    const MasterClipRecord* GetMasterClip() const { return mMasterClip; }

private:
    Text mName;
    std::unique_ptr<VideoClipRecord> mVideoClip;
    std::unique_ptr<AudioClipRecord> mAudioClip;
    const MasterClipRecord* mMasterClip = nullptr;
};

} // namespace TessAAFExport

// The export's records of sequences, markers, track groups, tracks, track items and transitions.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Export/ProjectRecords.h"

namespace TessAAFExport {

// Named here only as pointer targets and template arguments, so this header does not need
// EffectRecords.h. Code that looks inside a chain or pan processor must include it.
class AudioComponentChainRecord;
class PanProcessorRecord;
class VideoComponentChainRecord;

// Holds references to markers, not markers: a caller resolves each ID and builds a MarkerRecord
// from the element found.
class MarkerListRecord : public Item {
public:
    MarkerListRecord(const Element* e, const ExportProject& project);
    const std::vector<Text>& GetMarkerIDs() const { return mMarkerIDs; }

private:
    std::vector<Text> mMarkerIDs;
};

// One marker, copied out of its element, with time 0 and default text where children are missing.
class MarkerRecord : public Item {
public:
    MarkerRecord(const Element* e, const ExportProject& project);
    const Text& GetName() const { return mName; }
    int64_t GetTime() const { return mTime; }
    const Text& GetComments() const { return mComments; }

private:
    Text mName;
    int64_t mTime = 0;
    Text mComments;
};

// The entry point to a sequence's contents: the two track group elements are handed out unread,
// for a TrackGroupRecord to be built from each, while the markers are already read.
class SequenceRecord : public Item {
public:
    // Reading a merged clip's record appends MergedClipExportedAsSequence to the log.
    SequenceRecord(const Element* e, const ExportProject& project);
    ~SequenceRecord() override;
    const Text& GetName() const { return mName; }
    // Null when the sequence has no resolvable video group.
    const Element* GetVideoTrackGroup() const { return mVideoTrackGroup; }
    const Element* GetAudioTrackGroup() const { return mAudioTrackGroup; }
    // Null when MarkerOwner has no Markers child; the record stays owned by the sequence.
    const MarkerListRecord* GetMarkers() const { return mMarkers.get(); }
    // 999 when Node/Properties is missing.
    int32_t GetVideoTimeDisplayFormat() const { return mVideoTimeDisplayFormat; }
    // False when Node/Properties holds no MZ.Sequence.VideoTimeDisplayFormat (the import
    // writes it only for non-drop sequences at 29.97 and 59.94).
    bool HasVideoTimeDisplayFormat() const { return mHasVideoTimeDisplayFormat; }
    bool IsMergedClip() const { return mMergedClip; }
    // MZ.ZeroPoint: the sequence's start timecode in ticks, 0 when missing.
    int64_t GetZeroPoint() const { return mZeroPoint; }

private:
    Text mName;
    // Borrowed from the parsed document, which must outlive this record.
    const Element* mVideoTrackGroup = nullptr;
    const Element* mAudioTrackGroup = nullptr;
    std::unique_ptr<MarkerListRecord> mMarkers;
    // The constructor overwrites this only when it finds Node/Properties, so 999 tells that case
    // apart from a missing format entry, which gives 0.
    int32_t mVideoTimeDisplayFormat = 999;
    bool mHasVideoTimeDisplayFormat = false;
    bool mMergedClip = false;
    int64_t mZeroPoint = 0;
};

// Middle step between sequence and tracks: it resolves the group's track references once and keeps
// the elements, from which the caller builds video or audio track records.
class TrackGroupRecord : public Item {
public:
    TrackGroupRecord(const Element* e, const ExportProject& project);
    int64_t GetFrameRate() const { return mFrameRate; } // ticks per frame, 0 when missing
    // Borrowed elements, not owned by the record.
    const std::vector<const Element*>& GetTracks() const { return mTracks; }

private:
    int64_t mFrameRate = 0;
    std::vector<const Element*> mTracks;
};

// Collects the track's item elements without reading them. The name is never left empty, since a
// track without one gets "Video " and its number, counted from 1.
class VideoTrackRecord : public Item {
public:
    VideoTrackRecord(const Element* e, const ExportProject& project);
    const std::vector<const Element*>& GetTrackItems() const { return mTrackItems; }
    const Text& GetName() const { return mName; }

private:
    std::vector<const Element*> mTrackItems;
    Text mName;
};

// Besides its items, an audio track carries its own panner and component chain, which are built at
// once and owned here.
class AudioTrackRecord : public Item {
public:
    AudioTrackRecord(const Element* e, ExportProject& project);
    ~AudioTrackRecord() override;
    const std::vector<const Element*>& GetTrackItems() const { return mTrackItems; }
    int32_t GetChannelType() const { return mChannelType; }
    // Null unless the track's panner is a MonoToStereoPanProcessor.
    const PanProcessorRecord* GetPanProcessor() const { return mPanProcessor.get(); }
    // Null unless the referenced object is an AudioComponentChain.
    const AudioComponentChainRecord* GetComponentChain() const { return mComponentChain.get(); }
    const Text& GetName() const { return mName; }

private:
    std::vector<const Element*> mTrackItems;
    int32_t mChannelType = 0;
    std::unique_ptr<PanProcessorRecord> mPanProcessor;
    std::unique_ptr<AudioComponentChainRecord> mComponentChain;
    Text mName;
};

// What both transition records read.
class TransitionRecord : public Item {
public:
    TransitionRecord(const Element* e, const ExportProject& project);
    const Text& GetMatchName() const { return mMatchName; }
    bool HasIncomingClip() const { return mHasIncomingClip; }
    bool HasOutgoingClip() const { return mHasOutgoingClip; }
    // True only when there is a clip on both sides of the transition; a fade at a free clip edge
    // has just one of the two flags.
    bool IsTwoSided() const { return mHasIncomingClip && mHasOutgoingClip; }
    // Start and end are read from the transition's own TrackItem, not from the clip it belongs to.
    int64_t GetStart() const { return mStart; }
    int64_t GetEnd() const { return mEnd; }

private:
    Text mMatchName;
    bool mHasIncomingClip = false;
    bool mHasOutgoingClip = false;
    int64_t mStart = 0;
    int64_t mEnd = 0;
};

// Adds the video-only settings to the shared part; the base constructor runs first on the same
// element.
class VideoTransitionRecord : public TransitionRecord {
public:
    VideoTransitionRecord(const Element* e, const ExportProject& project);
    float GetStartPercent() const { return mStartPercent; }
    float GetEndPercent() const { return mEndPercent; }
    bool GetReverse() const { return mReverse; }
    float GetBorderWidth() const { return mBorderWidth; }
    const Text& GetBorderColor() const { return mBorderColor; }
    int32_t GetAntiAliasQuality() const { return mAntiAliasQuality; }
    int32_t GetDirection() const { return mDirection; }

private:
    float mStartPercent = 0.0f;
    // Together with a start of 0 this is the full run of the transition, the same default the
    // constructor uses for a missing child.
    float mEndPercent = 1.0f;
    bool mReverse = false;
    float mBorderWidth = 0.0f;
    Text mBorderColor;
    int32_t mAntiAliasQuality = 0;
    int32_t mDirection = 0;
};

// Adds no data of its own; as a distinct type it selects the audio form of ClipTrackItemRecord.
class AudioTransitionRecord : public TransitionRecord {
public:
    using TransitionRecord::TransitionRecord;
};

// A clip track item: the video and audio forms differ in the kinds of their parts.
template <typename ChainRecord, typename TransitionKind>
class ClipTrackItemRecord : public Item {
public:
    ClipTrackItemRecord(const Element* e, ExportProject& project);
    // Defined in the .cpp, where the chain types are complete and their unique_ptr members can be
    // destroyed.
    ~ClipTrackItemRecord() override;
    // Null when the item has no SubClip child.
    const SubClipRecord* GetSubClip() const { return mSubClip.get(); }
    int64_t GetStart() const { return mStart; }
    int64_t GetEnd() const { return mEnd; }
    int32_t GetTrackIndex() const { return mTrackIndex; }
    // Null when the item's ComponentOwner has no Components child.
    const ChainRecord* GetComponentChain() const { return mComponentChain.get(); }
    // Head and tail are independent: either, both or neither may be null.
    const TransitionKind* GetHeadTransition() const { return mHead.get(); }
    const TransitionKind* GetTailTransition() const { return mTail.get(); }

private:
    std::unique_ptr<SubClipRecord> mSubClip;
    int64_t mStart = 0;
    int64_t mEnd = 0;
    int32_t mTrackIndex = 0;
    std::unique_ptr<ChainRecord> mComponentChain;
    std::unique_ptr<TransitionKind> mHead;
    std::unique_ptr<TransitionKind> mTail;
};

using VideoClipTrackItemRecord = ClipTrackItemRecord<VideoComponentChainRecord, VideoTransitionRecord>;
using AudioClipTrackItemRecord = ClipTrackItemRecord<AudioComponentChainRecord, AudioTransitionRecord>;

// Tells including files to link to the instantiations in SequenceRecords.cpp instead of making
// their own, which they could not do without the member bodies.
extern template class ClipTrackItemRecord<VideoComponentChainRecord, VideoTransitionRecord>;
extern template class ClipTrackItemRecord<AudioComponentChainRecord, AudioTransitionRecord>;

} // namespace TessAAFExport

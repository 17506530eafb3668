/*
 * Turns elements of the project XML into records, each filled in its constructor and read through
 * const getters. A constructor walks the nested children for plain values and goes through
 * ExportProject to reach objects that are only referenced. Markers, component chains, pan
 * processors and transitions become records owned by their parent, while track groups, tracks and
 * track items stay element pointers, from which a caller can build the next record down. Where a
 * child is missing, the value keeps a default or the part stays null, so callers test a part
 * before using it.
 */
#include "Export/SequenceRecords.h"

#include "Export/EffectRecords.h"
#include "Core/ConversionLog.h"

namespace TessAAFExport {
namespace {

// Follows the reference held by e's child of that name. Null means that there is no such child or
// that FindReferenced found nothing.
const Element* Referenced(const ExportProject& project, const Element* e, TextView name)
{
    const Element* holder = Child(e, name);
    return holder ? project.FindReferenced(holder) : nullptr;
}

// The user's own track name wins. Without one the name is built from the zero-based Index: Index 2
// with the prefix "Video " gives "Video 3", and a missing Index counts as 0 and gives "Video 1".
Text TrackName(const Element* e, const char16_t* prefix)
{
    const Element* track = Path(e, {u"ClipTrack", u"Track"});
    Text name = ChildText(Path(track, {u"Node", u"Properties"}), u"MZ.TrackName");
    if (name.empty())
        name = Text(prefix) + TessAAF::NumberText(ChildInt(track, u"Index", 0) + 1);
    return name;
}

} // namespace

MarkerListRecord::MarkerListRecord(const Element* e, const ExportProject&) : Item(e)
{
    if (const Element* markers = Child(e, u"Markers"))
        for (const Element* c = markers->getFirstElementChild(); c; c = c->getNextElementSibling())
            mMarkerIDs.push_back(ReferenceIn(c, u"Second"));
}

MarkerRecord::MarkerRecord(const Element* e, const ExportProject&) : Item(e)
{
    mName = ChildText(e, u"Name");
    mTime = ChildInt64(e, u"Time", 0);
    mComments = ChildText(e, u"Comments");
}

SequenceRecord::SequenceRecord(const Element* e, const ExportProject& project) : Item(e)
{
    mName = ChildText(e, u"Name");
    if (const Element* groups = Child(e, u"TrackGroups")) {
        for (const Element* g = groups->getFirstElementChild(); g; g = g->getNextElementSibling()) {
            const Element* group = Referenced(project, g, u"Second");
            // A group whose reference leads nowhere is skipped, so its pointer can stay null after
            // the loop.
            if (!group)
                continue;
            if (HasName(group, u"VideoTrackGroup"))
                mVideoTrackGroup = group;
            else
                mAudioTrackGroup = group;
        }
    }
    const Element* owner = Child(e, u"MarkerOwner");
    // Without a Markers child no list is built and GetMarkers returns null.
    if (Child(owner, u"Markers"))
        mMarkers = std::make_unique<MarkerListRecord>(Referenced(project, owner, u"Markers"), project);
    if (const Element* properties = Path(e, {u"Node", u"Properties"})) {
        std::string_view format;
        // Three outcomes are possible: a present entry is parsed, a missing entry gives 0 with the
        // flag false, and missing Properties skip this block and leave 999 with the flag false.
        mHasVideoTimeDisplayFormat = ChildUTF8(properties, u"MZ.Sequence.VideoTimeDisplayFormat", format);
        mVideoTimeDisplayFormat = mHasVideoTimeDisplayFormat ? ParseInt32UTF8(format) : 0;
        mMergedClip = ChildBool(properties, u"BE.Sequence.IsMergedClip", false);
        mZeroPoint = ChildInt64(properties, u"MZ.ZeroPoint", 0);
    }
    // Comes after the name and the properties are read, since the message carries mName and the
    // flag comes from the properties.
    if (mMergedClip)
        TessAAF::AppendToConversionLog(TessAAF::Msg::MergedClipExportedAsSequence, mName);
}

SequenceRecord::~SequenceRecord() = default;

TrackGroupRecord::TrackGroupRecord(const Element* e, const ExportProject& project) : Item(e)
{
    const Element* group = Child(e, u"TrackGroup");
    mFrameRate = ChildInt64(group, u"FrameRate", 0);
    ReadReferenceList(project, group, u"Tracks", mTracks);
}

VideoTrackRecord::VideoTrackRecord(const Element* e, const ExportProject& project) : Item(e)
{
    ReadReferenceList(project, Path(e, {u"ClipTrack", u"ClipItems"}), u"TrackItems", mTrackItems);
    mName = TrackName(e, u"Video ");
}

AudioTrackRecord::AudioTrackRecord(const Element* e, ExportProject& project) : Item(e)
{
    ReadReferenceList(project, Path(e, {u"ClipTrack", u"ClipItems"}), u"TrackItems", mTrackItems);
    const Element* audio = Child(e, u"AudioTrack");
    mChannelType = ChildInt(audio, u"ChannelType", 0);
    const Element* panner = Referenced(project, audio, u"Panner");
    // A panner of another kind is not recorded, which leaves mPanProcessor null.
    if (HasName(panner, u"MonoToStereoPanProcessor"))
        mPanProcessor = std::make_unique<PanProcessorRecord>(panner, project);
    const Element* chain = Referenced(project, Child(audio, u"ComponentOwner"), u"Components");
    if (HasName(chain, u"AudioComponentChain"))
        mComponentChain = std::make_unique<AudioComponentChainRecord>(chain, project);
    mName = TrackName(e, u"Audio ");
}

// Defined here because the header only forward-declares the pan processor and chain types, and
// unique_ptr needs the complete types to delete them.
AudioTrackRecord::~AudioTrackRecord() = default;

TransitionRecord::TransitionRecord(const Element* e, const ExportProject&) : Item(e)
{
    // The shared values sit one level down in TransitionTrackItem, and the times one further in
    // its TrackItem.
    const Element* item = Child(e, u"TransitionTrackItem");
    mMatchName = ChildText(item, u"MatchName");
    mHasIncomingClip = ChildIsTrue(item, u"HasIncomingClip");
    mHasOutgoingClip = ChildIsTrue(item, u"HasOutgoingClip");
    const Element* trackItem = Child(item, u"TrackItem");
    mStart = ChildInt64(trackItem, u"Start", 0);
    mEnd = ChildInt64(trackItem, u"End", 0);
}

VideoTransitionRecord::VideoTransitionRecord(const Element* e, const ExportProject& project)
    : TransitionRecord(e, project)
{
    // These are direct children of e, unlike the values the base constructor has already read from
    // TransitionTrackItem. Missing percentages give the full range from 0 to 1.
    mStartPercent = ChildFloat(e, u"StartPercent", 0.0f);
    mEndPercent = ChildFloat(e, u"EndPercent", 1.0f);
    mReverse = ChildIsTrue(e, u"Reverse");
    mBorderWidth = ChildFloat(e, u"BorderWidth", 0.0f);
    mBorderColor = ChildText(e, u"BorderColor");
    mAntiAliasQuality = ChildInt(e, u"AntiAliasQuality", 0);
    mDirection = ChildInt(e, u"Direction", 0);
}

// One body serves video and audio: the template arguments choose which chain and transition
// records are built. Each part is built only if its child element exists, so an absent part stays
// null.
template <typename ChainRecord, typename TransitionKind>
ClipTrackItemRecord<ChainRecord, TransitionKind>::ClipTrackItemRecord(const Element* e, ExportProject& project)
    : Item(e)
{
    const Element* item = Child(e, u"ClipTrackItem");
    if (Child(item, u"SubClip"))
        mSubClip = std::make_unique<SubClipRecord>(Referenced(project, item, u"SubClip"), project);
    const Element* trackItem = Child(item, u"TrackItem");
    mStart = ChildInt64(trackItem, u"Start", 0);
    mEnd = ChildInt64(trackItem, u"End", 0);
    mTrackIndex = ChildInt(trackItem, u"TrackIndex", 0);
    const Element* owner = Child(item, u"ComponentOwner");
    if (Child(owner, u"Components"))
        mComponentChain = std::make_unique<ChainRecord>(Referenced(project, owner, u"Components"), project);
    if (Child(item, u"HeadTransition"))
        mHead = std::make_unique<TransitionKind>(Referenced(project, item, u"HeadTransition"), project);
    if (Child(item, u"TailTransition"))
        mTail = std::make_unique<TransitionKind>(Referenced(project, item, u"TailTransition"), project);
}

template <typename ChainRecord, typename TransitionKind>
ClipTrackItemRecord<ChainRecord, TransitionKind>::~ClipTrackItemRecord() = default;

// The template's member bodies are visible only in this file, so both forms are instantiated here.
// Another pairing of chain and transition would fail to link until it is added here and to the
// header's extern declarations.
template class ClipTrackItemRecord<VideoComponentChainRecord, VideoTransitionRecord>;
template class ClipTrackItemRecord<AudioComponentChainRecord, AudioTransitionRecord>;

} // namespace TessAAFExport

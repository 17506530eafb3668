/*
 * Reads the elements of a project's document into record objects for the exporter. Constructors do
 * the work: they copy child values, with a default where a child is missing, and follow references
 * through ExportProject to build nested records such as a media's streams. CreateSource picks the
 * class of a source from its element name. A master clip keeps only IDs of its clips and sources
 * at first; ResolveElements has to run before their elements can be used.
 */
#include "Export/ProjectRecords.h"

#include <cstdio>
#include <string>

#include "Export/SequenceRecords.h"

namespace TessAAFExport {
namespace {

// A missing child gives kTime_Invalid, not zero, so an unset time can be told from a time at zero.
TickTime ChildTime(const Element* e, TextView name)
{
    return TickTime(ChildInt64(e, name, kvomediatypes::kTime_Invalid.GetTicks()));
}

const Element* Referenced(const ExportProject& project, const Element* e, TextView name)
{
    const Element* holder = Child(e, name);
    return holder ? project.FindReferenced(holder) : nullptr;
}

} // namespace

VideoSettingsRecord::VideoSettingsRecord(const Element* e, const ExportProject&) : Item(e)
{
    mFrameRate = ChildInt64(e, u"FrameRate", 0);
}

ProjectSettingsRecord::ProjectSettingsRecord(const Element* e, const ExportProject& project) : Item(e)
{
    mVideoSettings = std::make_unique<VideoSettingsRecord>(Referenced(project, e, u"VideoSettings"), project);
}

ContentRecord::ContentRecord(const Element* content)
{
    mStart = ChildTime(content, u"StartBoundary");
    mEnd = ChildTime(content, u"EndBoundary");
}

bool ContentRecord::HasBothBoundaries() const
{
    return mStart != kvomediatypes::kTime_Invalid && mEnd != kvomediatypes::kTime_Invalid;
}

VideoStreamRecord::VideoStreamRecord(const Element* e, const ExportProject&) : Item(e)
{
    mDuration = ChildInt64(e, u"Duration", 0);
    mFrameRate = ChildInt64(e, u"FrameRate", 0);
    std::string_view rect;
    if (ChildUTF8(e, u"FrameRect", rect)) {
        int a = 0, b = 0, w = 0, h = 0;
        // "0,0,1920,1080" gives width 1920 and height 1080; the first two numbers are read only to
        // reach them. With fewer than four numbers both members keep their initial values.
        if (std::sscanf(std::string(rect).c_str(), "%d,%d,%d,%d", &a, &b, &w, &h) == 4) {
            mWidth = w;
            mHeight = h;
        }
    }
    mRemovePulldown = ChildInt(e, u"RemovePulldown", 0) == 1;
    mStill = ChildIsTrue(e, u"IsStill");
}

AudioStreamRecord::AudioStreamRecord(const Element* e, const ExportProject&) : Item(e)
{
    mDuration = ChildInt64(e, u"Duration", 0);
    mFrameRate = ChildInt64(e, u"FrameRate", 0);
    // Type 1 means 2 channels and type 2 means 6; all else, including a missing child, counts as
    // 1.
    switch (ChildInt(e, u"ChannelType", 0)) {
    case 1: mChannelCount = 2; break;
    case 2: mChannelCount = 6; break;
    default: mChannelCount = 1; break;
    }
}

MediaRecord::MediaRecord(const Element* e, const ExportProject& project) : Item(e)
{
    mMediaPath = ChildText(e, u"ActualMediaFilePath");
    // The import writes only FilePath.
    if (mMediaPath.empty())
        mMediaPath = ChildText(e, u"FilePath");
    GeneratedMediaName(mMediaPath);
    mTapeName = ChildText(e, u"TapeName");
    mAlternateTapeName = ChildText(e, u"AlternateTapeName");
    mStart = ChildInt64(e, u"Start", 0);
    // Stream records exist only where the child does, so a null stream tells ConvertMasterClip
    // that the media has no picture or no sound.
    if (Child(e, u"VideoStream"))
        mVideoStream = std::make_unique<VideoStreamRecord>(Referenced(project, e, u"VideoStream"), project);
    if (Child(e, u"AudioStream"))
        mAudioStream = std::make_unique<AudioStreamRecord>(Referenced(project, e, u"AudioStream"), project);
}

// The content lies inside an inner element named after the class, so audio and video elements of
// one class are read the same way.
Source::Source(const Element* e, TextView classElementName, const ExportProject&)
    : Item(e), mContent(Path(e, {classElementName, u"Content"}))
{
}

MediaSource::MediaSource(const Element* e, const ExportProject& project) : Source(e, u"MediaSource", project)
{
    if (HasName(e, u"AudioMediaSource"))
        mStreamKind = u"AudioStream";
    else if (HasName(e, u"VideoMediaSource"))
        mStreamKind = u"VideoStream";
    mMedia = std::make_unique<MediaRecord>(Referenced(project, Child(e, u"MediaSource"), u"Media"), project);
}

SequenceSource::SequenceSource(const Element* e, const ExportProject& project) : Source(e, u"SequenceSource", project)
{
    mSequenceID = ReferenceIn(Child(e, u"SequenceSource"), u"Sequence");
    mOriginalDuration = ChildInt64(e, u"OriginalDuration", 0);
}

// Other element names give null, so the caller has to test the result.
std::unique_ptr<Source> CreateSource(const Element* e, const ExportProject& project)
{
    if (HasName(e, u"AudioMediaSource") || HasName(e, u"VideoMediaSource"))
        return std::make_unique<MediaSource>(e, project);
    if (HasName(e, u"AudioSequenceSource") || HasName(e, u"VideoSequenceSource"))
        return std::make_unique<SequenceSource>(e, project);
    return nullptr;
}

LoggingInfoRecord::LoggingInfoRecord(const Element* e, const ExportProject&) : Item(e)
{
    mTimecodeFormat = ChildInt(e, u"TimecodeFormat", 0);
    mTapeName = ChildText(e, u"TapeName");
}

MasterClipRecord::MasterClipRecord(const Element* e, const ExportProject& project) : Item(e)
{
    if (const Element* logging = Referenced(project, e, u"LoggingInfo"))
        mLoggingInfo = std::make_unique<LoggingInfoRecord>(logging, project);
    mName = ChildText(e, u"Name");
    if (const Element* clips = Child(e, u"Clips")) {
        for (const Element* c = clips->getFirstElementChild(); c; c = c->getNextElementSibling()) {
            mClipIDs.push_back(ReferenceOf(c));
            // Both lists grow by one entry for each child, so the same index means the same clip
            // in each. The source is found by way of the clip's object and its inner Clip element.
            mSourceIDs.push_back(ReferenceIn(Child(project.FindObject(mClipIDs.back()), u"Clip"), u"Source"));
        }
    }
}

void MasterClipRecord::ResolveElements(const ExportProject& project)
{
    // Clearing first lets this run again without doubling the entries. The results keep the order
    // and length of the ID lists.
    mClipElements.clear();
    mSourceElements.clear();
    for (const Text& id : mClipIDs)
        mClipElements.push_back(project.FindObject(id));
    for (const Text& id : mSourceIDs)
        mSourceElements.push_back(project.FindObject(id));
}

// Looks at the resolved elements, so it returns false until ResolveElements has run.
bool MasterClipRecord::HasSequenceSource() const
{
    for (const Element* s : mSourceElements)
        if (HasName(s, u"VideoSequenceSource") || HasName(s, u"AudioSequenceSource"))
            return true;
    return false;
}

TimeRemappingRecord::TimeRemappingRecord(const Element* e, const ExportProject& project) : Item(e)
{
    // The keyframes object says whether there are any.
    if (Child(e, u"Keyframes")) {
        // Keyframes names two things: here a reference, and in the object it leads to the text
        // itself. Missing or empty text sets mNoKeyframes.
        const Element* keyframes = Referenced(project, e, u"Keyframes");
        std::string_view text;
        mNoKeyframes = !ChildUTF8(keyframes, u"Keyframes", text) || text.empty();
    }
}

ClipRecord::ClipRecord(const Element* e, ExportProject& project) : Item(e)
{
    // In and out points, speed and source sit in the inner Clip element, FrameHold on the outer
    // one.
    const Element* clip = Child(e, u"Clip");
    mInPoint = ChildTime(clip, u"InPoint");
    mOutPoint = ChildTime(clip, u"OutPoint");
    mPlayBackwards = ChildIsTrue(clip, u"PlayBackwards");
    mPlaybackSpeed = ChildFloat(clip, u"PlaybackSpeed", 1.0f);
    const Text source = ReferenceIn(clip, u"Source");
    if (!source.empty())
        mSource = project.GetSource(source);
    mFrameHold = ChildInt(e, u"FrameHold", 0);
    if (Child(clip, u"TimeRemapping"))
        mTimeRemapping = std::make_unique<TimeRemappingRecord>(Referenced(project, clip, u"TimeRemapping"), project);
}

// Defined here, where the types held by unique_ptr are complete, as their deletion requires.
ClipRecord::~ClipRecord() = default;

// Negative times read as zero, so -500 gives 0. ConvertMasterClip takes the raw points instead.
TickTime ClipRecord::GetInPoint() const { return mInPoint.GetTicks() < 0 ? kvomediatypes::kTime_Zero : mInPoint; }
TickTime ClipRecord::GetOutPoint() const { return mOutPoint.GetTicks() < 0 ? kvomediatypes::kTime_Zero : mOutPoint; }

VideoClipRecord::VideoClipRecord(const Element* e, ExportProject& project) : ClipRecord(e, project)
{
    const Element* owner = Path(e, {u"Clip", u"MarkerOwner"});
    if (Child(owner, u"Markers"))
        mMarkers = std::make_unique<MarkerListRecord>(Referenced(project, owner, u"Markers"), project);
}

VideoClipRecord::~VideoClipRecord() = default;

SecondaryContentItemRecord::SecondaryContentItemRecord(const Element* e, ExportProject& project) : Item(e)
{
    mChannelIndex = ChildInt64(e, u"ChannelIndex", 0);
    const Text source = ReferenceIn(e, u"Content");
    if (!source.empty())
        mSource = project.GetSource(source);
}

AudioClipRecord::AudioClipRecord(const Element* e, ExportProject& project) : ClipRecord(e, project)
{
    mMonoAsStereo = ChildIsTrue(e, u"MonoAsStereo");
    const Element* contents = Child(e, u"SecondaryContents");
    // The walk starts at the first item but then visits every later sibling, so the name is tested
    // again to skip other elements.
    for (const Element* c = Child(contents, u"SecondaryContentItem"); c; c = c->getNextElementSibling()) {
        if (HasName(c, u"SecondaryContentItem"))
            mSecondaryContents.push_back(
                std::make_unique<SecondaryContentItemRecord>(project.FindReferenced(c), project));
    }
}

SubClipRecord::SubClipRecord(const Element* e, ExportProject& project) : Item(e)
{
    mName = ChildText(e, u"Name");
    if (const Element* clip = Referenced(project, e, u"Clip")) {
        // Anything that isn't a VideoClip is read as audio, so at most one of the two clips is
        // set.
        if (HasName(clip, u"VideoClip"))
            mVideoClip = std::make_unique<VideoClipRecord>(clip, project);
        else
            mAudioClip = std::make_unique<AudioClipRecord>(clip, project);
    }
    mMasterClip = project.GetMasterClip(Referenced(project, e, u"MasterClip"));
}

const ClipRecord* SubClipRecord::GetClip() const
{
    if (mVideoClip)
        return mVideoClip.get();
    return mAudioClip.get();
}

} // namespace TessAAFExport

/*
 * Builds the master clip of a source group and makes it findable by the group's mob ids. The
 * public constructor creates logging info, media and clips, then WriteElement writes the
 * references to them, and Register fills the importer's master clip map. Media are appended in
 * source order, and Register relies on that to pair them by index. Subclasses use the other
 * constructor, which sets only the name, and fill the rest themselves.
 */
#include "Import/Objects/MasterClipObject.h"

#include "Import/Sequence/AudioClip.h"
#include "Import/Objects/MediaObject.h"
#include "Import/Sequence/SequenceObject.h"
#include "Import/Run/ProjectDocument.h"
#include "Import/Sequence/VideoClip.h"
#include "Import/Objects/VideoStreamObject.h"
#include "Import/Objects/AudioStreamObject.h"
#include "Model/TessAAFFootage.h"
#include "Platform/KSLPathUtils.h"

namespace TessAAFImport {
namespace {

bool HasMXFExtension(const Text& path)
{
    if (path.empty())
        return false;
    // Both sides are case-folded, so "clip.MXF" matches as well.
    return kvocore::utility::FoldCase(KSL::PathUtils::GetExtensionPart(path)) == kvocore::utility::FoldCase(u".mxf");
}

} // namespace

Text MasterClipName(const std::vector<TessAAF::Footage*>& sources)
{
    // An empty group or a null first source gives an empty name. Later sources never affect the
    // name.
    if (sources.empty() || !sources.front())
        return Text();
    const TessAAF::Footage& first = *sources.front();
    // The extension kept here matters later: the constructor looks for .mxf in the resulting name
    // to decide how audio is split.
    if (first.GetName() == u"A Master Mob" && !first.GetMediaPath().empty())
        return KSL::PathUtils::GetFullFilePart(first.GetMediaPath());
    return first.GetName();
}

MasterClipObject::MasterClipObject(ProjectDocument& importer, const Text& name) : ProjectObject(importer), mName(name)
{
}

MasterClipObject::MasterClipObject(ProjectDocument& importer, const std::vector<TessAAF::Footage*>& sources)
    : ProjectObject(importer), mName(MasterClipName(sources))
{
    TessAAF::Footage& first = *sources.front();
    mLoggingInfo = std::make_unique<ClipLoggingInfoObject>(importer, first, mName);

    if (sources.size() == 1) {
        TessAAF::Footage& s = first;
        // This media stands for the whole file as stream 0 and keeps the source's own channel
        // count, also when mono streams follow.
        mMedia.push_back(std::make_shared<MediaObject>(importer, s, s.GetMediaPath(), 0));
        if (s.HasVideo())
            mVideoClip = std::make_unique<VideoClip>(importer, s, *mMedia.back());
        if (s.HasAudio() && !HasMXFExtension(mName)) {
            mAudioClips.push_back(std::make_shared<AudioClip>(importer, s, *mMedia.back()));
        } else if (s.HasAudio()) {
            // An MXF file holds one stream per audio channel, each a mono stream.
            for (uint32_t c = 0; c < s.GetChannelCount(); ++c) {
                // The whole-file media is already in mMedia, so numbering starts at 1. A source
                // with two channels ends up with three media, streams 0, 1 and 2, and two audio
                // clips, which play streams 1 and 2.
                const uint32_t stream = static_cast<uint32_t>(mMedia.size());
                mMedia.push_back(std::make_shared<MediaObject>(importer, s, s.GetMediaPath(), stream, 1));
                mAudioClips.push_back(std::make_shared<AudioClip>(importer, s, *mMedia.back()));
            }
        }
    } else {
        for (TessAAF::Footage* s : sources) {
            mMedia.push_back(std::make_shared<MediaObject>(importer, *s, s->GetMediaPath(), 0));
            // Only the first source with video supplies the video clip, while each source with
            // audio adds an audio clip of its own.
            if (s->HasVideo() && !mVideoClip)
                mVideoClip = std::make_unique<VideoClip>(importer, *s, *mMedia.back());
            if (s->HasAudio())
                mAudioClips.push_back(std::make_shared<AudioClip>(importer, *s, *mMedia.back()));
        }
    }
    // The clips must exist by now, because WriteElement lists only those already present in the
    // members.
    WriteElement(importer);
    Register(importer, sources);
}

// Defined here because the header only forward-declares the clip and sequence types, and
// unique_ptr needs them complete to delete them.
MasterClipObject::~MasterClipObject() = default;

void MasterClipObject::WriteElement(ProjectDocument& importer)
{
    XmlUtils::Element* e = WriteHeader(importer, u"MasterClip", u"fb11c33a-b0a9-4465-aa94-b6d5db2628cf", u"3");
    XmlUtils::AppendChild(e, u"Name", mName);
    XmlUtils::Element* node = XmlUtils::AppendVersionedChild(e, u"Node", u"1");
    mChildren = XmlUtils::AppendVersionedChild(node, u"Children", u"1");
    mClips = XmlUtils::AppendVersionedChild(e, u"Clips", u"1");
    mChildClips = XmlUtils::AppendVersionedChild(e, u"ChildClips", u"1");
    // Enters a clip in both lists under the same id, which keeps the two in the same order: video
    // first, then audio.
    auto list = [&](const Text& clipID) {
        XmlUtils::AppendReference(mChildren, u"Child", clipID);
        XmlUtils::AppendReference(mClips, u"Clip", clipID);
    };
    if (mVideoClip)
        list(mVideoClip->GetObjectID());
    for (const auto& audio : mAudioClips)
        list(audio->GetObjectID());
    // Objects made through the protected constructor may have no logging info.
    if (mLoggingInfo)
        XmlUtils::AppendObjectRef(e, u"LoggingInfo", mLoggingInfo->GetObjectID());
}

void MasterClipObject::Register(ProjectDocument& importer, const std::vector<TessAAF::Footage*>& sources)
{
    if (mMedia.empty())
        return;
    // Advances only on media with an audio stream, since sources without audio made no clip. With
    // sources video, audio, audio, the second and third take audio clips 0 and 1.
    auto nextAudio = mAudioClips.begin();
    // For a split MXF source the loop runs once, so only the whole-file media is registered and
    // not the mono ones.
    for (size_t i = 0; i < sources.size() && i < mMedia.size(); ++i) {
        TessAAF::Footage& source = *sources[i];
        MediaObject& media = *mMedia[i];
        source.SetIDText(GetObjectID());
        MasterClipInfo info;
        info.masterClipID = GetObjectID();
        info.mediaID = media.GetObjectID();
        if (media.GetAudioStream()) {
            info.audioStreamID = media.GetAudioStream()->GetObjectID();
            if (nextAudio != mAudioClips.end())
                info.audioMediaSourceID = (*nextAudio++)->GetMediaSourceID();
        }
        if (media.GetVideoStream()) {
            info.videoStreamID = media.GetVideoStream()->GetObjectID();
            const bool bounded = source.GetClipIn() != kvomediatypes::kTime_Invalid &&
                                 source.GetClipOut() != kvomediatypes::kTime_Invalid;
            // A range counts only if both ends are valid: in at 100 and out at 400 ticks give 300.
            // Otherwise the source's full duration is used.
            info.videoMediaTicks =
                bounded ? (source.GetClipOut() - source.GetClipIn()).GetTicks() : source.GetDurationTicks();
            if (mVideoClip)
                info.videoMediaSourceID = mVideoClip->GetMediaSourceID();
        }
        info.name = mName;
        // Every mob id of the source leads to the same info. An id that is already in the map gets
        // the newer entry.
        for (const MobID& id : source.GetSourceMobIDs())
            importer.GetMasterClipMap()[id] = info;
    }
}

} // namespace TessAAFImport

/*
 * Writes audio clips for three uses: the clip of a master clip, the clip that stands for a whole
 * sequence, and the clip of a layer on a track. Each constructor first settles the frame rate and
 * the id of a media or sequence source, then calls WriteElement, which reads them. The order
 * matters because the values go into the element as text at that moment. The layer constructor may
 * return before writing, so callers have to ask IsWritten.
 */
#include "Import/Sequence/AudioClip.h"

#include "Import/Objects/MediaSourceObject.h"
#include "Import/Sequence/SequenceSourceObject.h"
#include "Import/Effects/EffectMappingHooks.h"
#include "Import/Objects/ImportObjectHelpers.h"
#include "Model/AAFBase.h"
#include "Import/Objects/SecondaryContentObject.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFFootage.h"
#include "Model/TessAAFLayer.h"
#include "Model/TimeConversion.h"

namespace TessAAFImport {

using namespace ObjectXml;

namespace {
constexpr char16_t kAudioClipClassID[] = u"b8830d03-de02-41ee-84ec-fe566dc70cd9";
}

AudioClip::AudioClip(ProjectDocument& importer, const TessAAF::Footage& footage, ProjectObject& media)
    : Clip(importer, footage, media, ObjectRefOf(importer, media.GetObjectID(), u"AudioStream"))
{
    // The source object is local: its element stays in the project, and only its id is kept for
    // the clip to refer to.
    MediaSourceObject source(importer, kAudioMediaSource, GetMediaID(), GetStreamID(), footage.GetDurationTicks(),
                                  footage.GetClipIn(), footage.GetClipOut());
    SetMediaSourceID(source.GetObjectID());
    // Replaces the video frame duration that the Clip constructor took from the footage, so the
    // clip counts in audio samples.
    SetFrameRate(footage.GetAudioSampleDuration());
    WriteElement(importer, footage.GetChannelIDs(), std::nullopt);
}

AudioClip::AudioClip(ProjectDocument& importer, const TessAAF::Composition& composition, ProjectObject& sequence)
    : Clip(importer, composition)
{
    SetFrameRate(RateToTicksPerUnit(ImportFormat(importer).GetAudioSampleRate()));
    SequenceSourceObject source(importer, kAudioSequenceSource, composition.GetEndTicks(), sequence.GetObjectID(),
                                     SequenceTrackGroup(importer, sequence.GetObjectID(), kAudioMediaType));
    SetSequenceSourceID(source.GetObjectID());
    // The kind makes both levels of the element refer to the sequence source instead of a media
    // source. The clip of a sequence has two channels here, 0 and 1.
    WriteElement(importer, {0, 1}, Text(u"Sequence"));
}

AudioClip::AudioClip(ProjectDocument& importer, TessAAF::Layer& layer, TessAAF::Composition& composition,
                     uint32_t trackIndex)
    : Clip(importer, layer, composition)
{
    SetFrameRate(RateToTicksPerUnit(ImportFormat(importer).GetAudioSampleRate()));
    // Runs ahead of the lookups below, so the effects are handled even for a layer whose clip is
    // then not written.
    ApplyAudioClipEffects(importer, layer, composition, trackIndex);

    if (!layer.IsNestedSequence()) {
        const MasterClipInfo* record = importer.FindMasterClip(layer.GetMediaMobID());
        if (!record)
            return;
        // The layer reuses the media source that was written with the master clip; no new one is
        // made.
        SetMediaID(record->mediaID);
        SetStreamID(record->audioStreamID);
        SetMediaSourceID(record->audioMediaSourceID);
        // Channels from several media: each plays its own media's source.
        std::vector<Text> contents;
        // The entries run parallel to the channel list. A medium that is not known adds an empty
        // id, so the entries after it keep their index.
        for (const AAF::ChannelSource& channel : layer.GetChannelSources()) {
            const MasterClipInfo* own = importer.FindMasterClip(channel.mediaMobID);
            contents.push_back(own ? own->audioMediaSourceID : Text());
        }
        WriteElement(importer, layer.GetChannelIDs(), std::nullopt, contents);
        return;
    }
    // Looked up without inserting: a nested sequence that was not imported writes nothing.
    const SequenceInfo* record = importer.FindSequence(layer.GetSourceMobID());
    if (!record)
        return;
    // The clip gets a sequence source of its own, built from the end, sequence id and track group
    // stored when the nested sequence was imported.
    SequenceSourceObject source(importer, kAudioSequenceSource, record->endTicks, record->sequenceID, record->audioTrackGroupID);
    SetSequenceSourceID(source.GetObjectID());
    WriteElement(importer, layer.GetChannelIDs(), Text(u"Sequence"));
}

AudioClip::~AudioClip() = default;

void AudioClip::WriteElement(ProjectDocument& importer, const std::vector<uint32_t>& channels, std::optional<Text> kind,
                             const std::vector<Text>& channelContents)
{
    const Text kindText = kind.value_or(Text());
    // Has to come first, since it creates the clip level that the next value is added to.
    Element* e = Clip::WriteElement(importer, u"AudioClip", kAudioClipClassID, u"6", kindText);
    mWritten = true;
    Value(GetClipLevel(), u"MaintainAudioPitch", u"true");
    Value(e, u"Gain", u"1.0");
    Value(e, u"MonoAsStereo", u"false");
    // This fixed text, whatever the sample rate.
    Value(e, u"OutputFrameRate", u"5292000");

    // This comparison ignores case, but Clip::WriteElement compares exactly. Pass the kind spelled
    // as Sequence, so that both levels name the same source.
    const bool sequence = kvocore::utility::FoldCase(kindText) == kvocore::utility::FoldCase(u"Sequence");
    const Text content = sequence ? GetSequenceSourceID() : GetMediaSourceID();
    Element* contents = Level(e, u"SecondaryContents", u"1");
    // A channel takes its own content where the list reaches that far, otherwise the clip's. With
    // three channels and two contents, the third plays the clip's source; with no contents all of
    // them do.
    for (size_t i = 0; i < channels.size(); ++i) {
        // Each secondary content writes its element now and is discarded.
        const Text& own = i < channelContents.size() ? channelContents[i] : content;
        const Text id = SecondaryContentObject(importer, own, channels[i]).GetObjectID();
        Element* item = Empty(contents, u"SecondaryContentItem");
        // Index is the position in the list, not the channel number. Channels 2 and 3 are written
        // as items 0 and 1, and SecondaryIndex becomes 2.
        item->setAttribute(u"Index", UInt(static_cast<uint32_t>(i)).c_str());
        item->setAttribute(u"ObjectRef", id.c_str());
    }
    // An empty channel list has no first channel: no SecondaryIndex then.
    if (!channels.empty())
        Value(e, u"SecondaryIndex", UInt(channels.front()));
}

} // namespace TessAAFImport

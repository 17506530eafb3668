/*
 * Writes one audio clip track of a sequence in a single pass through the constructor. The pan
 * processor and the component chain are written first, because the track refers to their ids in
 * two places: among the node's children and in the audio track level. Two list elements are kept
 * as members, so that clip items can be added after the constructor has finished. AddChild and
 * AddClipItem fill separate lists, and a clip item placed on the track needs an entry in both.
 */
#include "Import/Sequence/AudioClipTrackObject.h"

#include <memory>

#include "Core/ConversionLog.h"
#include "Import/Chains/AudioComponentChain.h"
#include "Import/Chains/MonoToStereoPanProcessorObject.h"
#include "Import/Chains/S51ToStereoPanProcessorObject.h"
#include "Import/Chains/StereoToStereoPanProcessorObject.h"
#include "Import/Params/VolumeParamObject.h"
#include "Model/AAFTrack.h"
#include "Model/TessAAFComposition.h"

namespace TessAAFImport {

using namespace ObjectXml;

namespace {

constexpr char16_t kAudioClipTrackClassID[] = u"097f6203-99ae-11d5-84f2-8cf14bde7040";
// The same ID text for every audio clip track.
constexpr char16_t kAudioTrackID[] = u"b6a869fd-3ca9-4387-a6bb-86d17f02254e";

// The pan processor for the channel type; its element stays, its id is kept.
Text WritePanProcessor(ProjectDocument& importer, const TessAAF::Composition& composition, uint32_t channelType,
                       const AAF::Track* track)
{
    // Type 0 is mono and type 2 is the S51 layout; every other value, 1 included, falls to stereo.
    // The stereo processor gets neither the composition nor the AAF track, so nothing from them
    // reaches it here.
    switch (channelType) {
    case 0:
        return MonoToStereoPanProcessorObject(importer, composition, track).GetObjectID();
    case 2:
        return S51ToStereoPanProcessorObject(importer, composition, track).GetObjectID();
    default:
        return StereoToStereoPanProcessorObject(importer).GetObjectID();
    }
}

} // namespace

AudioClipTrackObject::AudioClipTrackObject(ProjectDocument& importer, const TessAAF::Composition& composition,
                                           uint32_t trackIndex, uint32_t channelType, const AAF::Track* track)
    : ProjectObject(importer), mChannelType(channelType), mTrackIndex(trackIndex)
{
    Element* e = WriteHeader(importer, u"AudioClipTrack", kAudioClipTrackClassID, u"4");
    Value(e, u"ID", importer.NewGuidText());
    Element* clipTrack = Level(e, u"ClipTrack", u"2");
    Element* trackLevel = Level(clipTrack, u"Track", u"2");
    // The track ID counts from 1 while the index counts from 0: index 0 is written as ID 1.
    // WriteTrackState below takes the unshifted index.
    Value(trackLevel, u"ID", UInt(trackIndex + 1));
    Element* node = Level(trackLevel, u"Node", u"1");
    mChildren = Level(node, u"Children", u"1");

    const Text panner = WritePanProcessor(importer, composition, channelType, track);
    // The panner is listed before the chain, and clip items added later through AddChild follow
    // both.
    ListRef(mChildren, u"Child", panner);
    // The chain is destroyed at once; only its id is referenced.
    const Text chain = AudioComponentChain(importer, track, channelType).GetObjectID();
    ListRef(mChildren, u"Child", chain);

    Element* properties = Level(node, u"Properties", u"1");
    // Only the first track is targeted and shown expanded. The others have no targeted entry at
    // all, but carry an explicit 0 for expanded.
    if (trackIndex == 0)
        Value(properties, u"MZ.TrackTargeted", u"1");
    Value(properties, u"TL.SQTrackExpanded", trackIndex == 0 ? u"1" : u"0");
    Value(properties, u"audio.mixer.selected.menu.hilite.state", u"0");
    Value(properties, u"TL.SQTrackExpandedHeight", u"45");
    Value(properties, u"TL.SQTrackAudioDisplayStyle", u"0");
    Value(properties, u"TL.SQTrackShy", u"0");
    Value(properties, u"TL.SQTrackAudioKeyframeStyle", u"4");
    WriteTrackState(trackLevel, UInt(trackIndex), kAudioMediaType);

    Element* clipItems = TrackItemsLevel(clipTrack, u"ClipItems", trackIndex, kAudioMediaType);
    // Kept for AddClipItem, which appends here once the clip items exist.
    mTrackItems = Level(clipItems, u"TrackItems", u"1");
    // Audio transitions are not imported: no TrackItems list here.
    TrackItemsLevel(clipTrack, u"TransitionItems", trackIndex, kAudioMediaType);

    Element* audioTrack = Level(e, u"AudioTrack", u"6");
    Value(audioTrack, u"ID", kAudioTrackID);
    Value(audioTrack, u"Assign", u"1");
    // The same id as the first child above; the two entries have to name one object.
    Ref(audioTrack, u"Panner", panner);
    Value(audioTrack, u"SubType", u"1");
    Value(audioTrack, u"FrameRate", SampleTicks(importer));
    Value(audioTrack, u"NextPannerID", u"4294967279");
    // The same type that chose the pan processor and was given to the chain, so the three agree.
    Value(audioTrack, u"ChannelType", UInt(channelType));
    Value(audioTrack, u"AutomationMode", u"1");
    Element* owner = Level(audioTrack, u"ComponentOwner", u"1");
    Ref(owner, u"Components", chain);
    Value(e, u"RecordChannel", u"0");

}

// Adds to the node's children only; the track's list of clip items is left as it is.
void AudioClipTrackObject::AddChild(TextView id)
{
    ListRef(mChildren, u"Child", id);
}

// Adds to the clip items only, in the order of the calls.
void AudioClipTrackObject::AddClipItem(TextView id)
{
    ListRef(mTrackItems, u"TrackItem", id);
}

} // namespace TessAAFImport

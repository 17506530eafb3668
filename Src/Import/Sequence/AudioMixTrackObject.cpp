/*
 * Writes the master mix track that the audio clip tracks feed into. It first creates its chain,
 * pan processor and inlet, then writes its own element with references to their ids. All three
 * live as long as the track, and the inlet is still needed afterwards: GetInlet hands it out so
 * that sources can be added once the clip tracks exist.
 */
#include "Import/Sequence/AudioMixTrackObject.h"


namespace TessAAFImport {

using namespace ObjectXml;

AudioMixTrackObject::AudioMixTrackObject(ProjectDocument& importer) : ProjectObject(importer)
{
    // No AAF track: the fader's Volume stays at 1.0.
    mChain = std::make_unique<AudioComponentChain>(importer, nullptr, 1);
    // Created before the header is written, so the elements below can already refer to its id.
    mPanner = std::make_unique<DefaultPanProcessorObject>(importer);
    mInlet = std::make_unique<AudioTrackInletObject>(importer);

    Element* e = WriteHeader(importer, u"AudioMixTrack", u"4b1d8400-e89e-11d5-abc4-a1a13b1e80a0", u"3");
    Ref(e, u"Inlet", mInlet->GetObjectID());
    Element* track = Level(e, u"Track", u"2");
    Value(track, u"ID", u"1");
    Element* node = Level(track, u"Node", u"1");
    Element* children = Level(node, u"Children", u"1");
    // The chain comes before the panner here, the reverse of the order on an audio clip track.
    ListRef(children, u"Child", mChain->GetObjectID());
    ListRef(children, u"Child", mPanner->GetObjectID());
    Element* properties = Level(node, u"Properties", u"1");
    Value(properties, u"TL.SQTrackCollapsedHeight", u"25");
    Value(properties, u"audio.mixer.selected.menu.hilite.state", u"0");
    Value(properties, u"TL.SQTrackExpanded", u"0");
    Value(properties, u"TL.SQTrackShy", u"0");
    Value(properties, u"TL.SQTrackAudioKeyframeStyle", u"3");
    // The mix track has no index among the clip tracks, so the text for it is empty.
    WriteTrackState(track, u"", kAudioMediaType);

    Element* audioTrack = Level(e, u"AudioTrack", u"6");
    Value(audioTrack, u"ID", importer.NewGuidText());
    Value(audioTrack, u"Assign", u"0");
    Ref(audioTrack, u"Panner", mPanner->GetObjectID());
    Value(audioTrack, u"SubType", u"3");
    Value(audioTrack, u"FrameRate", SampleTicks(importer));
    Value(audioTrack, u"NextPannerID", u"");
    // The same channel type, 1, that the chain was created with above; change both together.
    Value(audioTrack, u"ChannelType", u"1");
    Value(audioTrack, u"AutomationMode", u"1");
    Element* owner = Level(audioTrack, u"ComponentOwner", u"1");
    Ref(owner, u"Components", mChain->GetObjectID());
}

AudioMixTrackObject::~AudioMixTrackObject() = default;

} // namespace TessAAFImport

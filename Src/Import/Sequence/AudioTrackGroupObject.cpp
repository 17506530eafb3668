/*
 * Writes the audio track group of a sequence and creates its master mix track. The constructor
 * leaves the track list empty; the clip tracks are added afterwards by id through AddChild,
 * AddTrack and AddInletSource, each of which fills a different list.
 */
#include "Import/Sequence/AudioTrackGroupObject.h"


namespace TessAAFImport {

using namespace ObjectXml;

AudioTrackGroupObject::AudioTrackGroupObject(ProjectDocument& importer) : ProjectObject(importer)
{
    Element* e = WriteHeader(importer, u"AudioTrackGroup", u"9b9238b9-53a8-4cc3-b03f-b36246d052e6", u"2");
    Value(e, u"ID", importer.NewGuidText());
    Element* group = Level(e, u"TrackGroup", u"1");
    Element* node = Level(group, u"Node", u"1");
    mChildren = Level(node, u"Children", u"1");
    mTracks = Level(group, u"Tracks", u"1");
    Value(group, u"FrameRate", SampleTicks(importer));
    Value(group, u"NextTrackID", u"");

    mMixTrack = std::make_unique<AudioMixTrackObject>(importer);
    // The mix track is the first child and the MasterTrack, but it gets no entry under Tracks.
    ListRef(mChildren, u"Child", mMixTrack->GetObjectID());
    Ref(e, u"MasterTrack", mMixTrack->GetObjectID());
    Value(e, u"AutomationSafeFlags", u"0");
}

AudioTrackGroupObject::~AudioTrackGroupObject() = default;

void AudioTrackGroupObject::AddChild(TextView id)
{
    ListRef(mChildren, u"Child", id);
}

// Does not touch the node's children or the inlet; those need their own calls.
void AudioTrackGroupObject::AddTrack(TextView id)
{
    ListRef(mTracks, u"Track", id);
}

} // namespace TessAAFImport

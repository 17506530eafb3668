/*
 * Writes the inlet element with an empty source list and keeps that list, so that the ids of clip
 * tracks can be appended after construction, in call order.
 */
#include "Import/Sequence/AudioTrackInletObject.h"


namespace TessAAFImport {

using namespace ObjectXml;

AudioTrackInletObject::AudioTrackInletObject(ProjectDocument& importer) : ProjectObject(importer)
{
    Element* e = WriteHeader(importer, u"AudioTrackInlet", u"be3af080-e8c6-11d5-abc4-a1c6d5dee670", u"1");
    mSources = Level(e, u"Sources", u"1");
    Value(e, u"FrameRate", SampleTicks(importer));
    Value(e, u"ChannelType", u"1");
}

void AudioTrackInletObject::AddSource(TextView trackID)
{
    ListRef(mSources, u"Source", trackID);
}

} // namespace TessAAFImport

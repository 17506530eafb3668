/*
 * Supplies the audio-specific texts to SequenceSourceObject, among them the track group's element
 * name, and passes the duration and both IDs through unchanged; it adds no state or steps of its
 * own.
 */
#include "Import/AudioSequenceSourceObject.h"


namespace TessAAFImport {

AudioSequenceSourceObject::AudioSequenceSourceObject(ProjectDocument& importer, int64_t durationTicks,
                                                     const kvocore::UTF16String& sequenceID,
                                                     const kvocore::UTF16String& trackGroupID)
    : SequenceSourceObject(importer, u"AudioSequenceSource", u"AudioTrackGroup",
                           u"e8d4cc83-38cb-491f-9d94-e5f7e3b205ee", u"4", durationTicks, sequenceID, trackGroupID)
{
}

} // namespace TessAAFImport

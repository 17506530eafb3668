/*
 * Supplies the element names, class ID and version of a video sequence source to the shared base,
 * which writes the duration and the references to the nested sequence and its track group.
 */
#include "Import/VideoSequenceSourceObject.h"


namespace TessAAFImport {

VideoSequenceSourceObject::VideoSequenceSourceObject(ProjectDocument& importer, int64_t durationTicks,
                                                     const kvocore::UTF16String& sequenceID,
                                                     const kvocore::UTF16String& trackGroupID)
    : SequenceSourceObject(importer, u"VideoSequenceSource", u"VideoTrackGroup",
                           u"4752dfa9-7a7e-4a3b-a25b-cafde1a8d036", u"2", durationTicks, sequenceID, trackGroupID)
{
}

} // namespace TessAAFImport

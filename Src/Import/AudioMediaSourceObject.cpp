/*
 * Supplies the audio-specific texts to MediaSourceObject, which does the rest, and converts the
 * start and end times to plain tick counts, the form in which the base takes them beside the
 * duration.
 */
#include "Import/AudioMediaSourceObject.h"


namespace TessAAFImport {

AudioMediaSourceObject::AudioMediaSourceObject(ProjectDocument& importer, const kvocore::UTF16String& mediaID,
                                               const kvocore::UTF16String& streamID, int64_t durationTicks,
                                               kvomediatypes::TickTime start, kvomediatypes::TickTime end)
    : MediaSourceObject(importer, u"AudioMediaSource", u"f588da05-fc2a-4fbc-9383-74d653b379e3", u"2",
                        u"AudioStream", mediaID, streamID, durationTicks, start.GetTicks(), end.GetTicks())
{
}

} // namespace TessAAFImport

/*
 * Supplies the element name, class ID, version and stream name of a video media source to the
 * shared base, which receives the start and end times as plain tick counts.
 */
#include "Import/VideoMediaSourceObject.h"


namespace TessAAFImport {

VideoMediaSourceObject::VideoMediaSourceObject(ProjectDocument& importer, const kvocore::UTF16String& mediaID,
                                               const kvocore::UTF16String& streamID, int64_t durationTicks,
                                               kvomediatypes::TickTime start, kvomediatypes::TickTime end)
    : MediaSourceObject(importer, u"VideoMediaSource", u"e64ddf74-8fac-4682-8aa8-0e0ca2248949", u"2",
                        u"VideoStream", mediaID, streamID, durationTicks, start.GetTicks(), end.GetTicks())
{
}

} // namespace TessAAFImport

/*
 * Writes the VideoTrackGroup element with the import format's frame size and pixel shape, and a
 * frame duration worked out from the composition. Tracks are not written here: the constructor
 * keeps the two list elements, and AddChild and AddTrack append IDs to them later.
 */
#include "Import/Sequence/VideoTrackGroupObject.h"

#include "Import/Objects/VideoSettingsObject.h"
#include "Model/AAFBase.h"
#include "Model/TessAAFComposition.h"

namespace TessAAFImport {

using namespace ObjectXml;

VideoTrackGroupObject::VideoTrackGroupObject(ProjectDocument& importer, const TessAAF::Composition& composition)
    : ProjectObject(importer)
{
    Element* e = WriteHeader(importer, u"VideoTrackGroup", u"9e9abf7a-0918-49c2-91ae-991b5dde77bb", u"3");
    // A fresh GUID, not the ObjectID that references to this group use.
    Value(e, u"ID", importer.NewGuidText());
    Value(e, u"FrameRect", FrameRectText(ImportFormat(importer).GetFrameWidth(), ImportFormat(importer).GetFrameHeight()));
    Element* group = Level(e, u"TrackGroup", u"1");
    Element* node = Level(group, u"Node", u"1");
    // Children sits under Node while Tracks sits directly under TrackGroup, so the two lists need
    // separate pointers.
    mChildren = Level(node, u"Children", u"1");
    mTracks = Level(group, u"Tracks", u"1");
    // The same audio-rate test as the video settings, so no sample duration becomes a frame rate.
    Value(group, u"FrameRate", Int(VideoSettingsObject::FrameTicks(importer, composition)));
    Value(group, u"NextTrackID", u"");
    Element* preview = Level(e, u"PreviewTrack", u"3");
    Value(preview, u"Index", u"0");
    Value(preview, u"MediaType", kVideoMediaType);
    const Ratio par = ImportFormat(importer).GetPixelAspectRatio();
    Value(e, u"PixelAspectRatio", RatioText(par.GetNumerator(), par.GetDenominator()));
}

void VideoTrackGroupObject::AddChild(TextView id)
{
    ListRef(mChildren, u"Child", id);
}

void VideoTrackGroupObject::AddTrack(TextView id)
{
    ListRef(mTracks, u"Track", id);
}

} // namespace TessAAFImport

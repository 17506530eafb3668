/*
 * Holds what clips have in common: in and out points, frame rate, source ids and markers. The
 * constructors take these from footage, a composition or a layer, and a derived class may replace
 * the frame rate and set the source id. WriteElement then turns the current values into text, so
 * all setters have to run before it. It leaves the outer element open for the derived class to add
 * its own values.
 */
#include "Import/Sequence/Clip.h"

#include <cmath>

#include "Model/TessAAFComposition.h"
#include "Model/TessAAFFootage.h"
#include "Model/TessAAFLayer.h"
#include "Model/TextFormat.h"
#include "Model/TimeConversion.h"

namespace TessAAFImport {

Clip::Clip(ProjectDocument& importer, const TessAAF::Footage& footage, ProjectObject& media, const Text& streamID)
    : ProjectObject(importer), mInPoint(kInvalidTicks), mOutPoint(kInvalidTicks),
      mFrameRate(footage.GetVideoFrameDuration()), mMediaID(media.GetObjectID()), mStreamID(streamID),
      mMarkers(std::make_unique<MarkersObject>(importer))
{
    // The raw marks are kept beside in and out because the tests below compare them in the
    // footage's own time, before any pulldown conversion.
    const int64_t markIn = footage.GetMarkIn().GetTicks();
    const int64_t markOut = footage.GetMarkOut().GetTicks();
    int64_t in = markIn;
    int64_t out = markOut;
    if (footage.HasPulldown()) {
        // The frame duration is converted along with the marks, so that all three stay on the same
        // time base.
        mFrameRate = ConvertPulldownPosition(mFrameRate, 0, 1);
        in = ConvertPulldownPosition(in, 0, 1);
        out = ConvertPulldownPosition(out, 0, 1);
    }
    // A mark at the very start says no more than no mark, so 0 leaves the in point at
    // kInvalidTicks.
    if (markIn != kInvalidTicks && markIn != 0)
        mInPoint = in;
    // An out mark at the end of the media counts as unset too. For media of 100 frames, a mark at
    // the ticks of frame 100 is dropped, while one at frame 80 is kept.
    if (markOut != kInvalidTicks && markOut != UnitsToTicks(footage.GetMediaLength(), footage.GetFrameRate()))
        mOutPoint = out;
}

// A whole composition has no marks, so both points stay at kInvalidTicks.
Clip::Clip(ProjectDocument& importer, const TessAAF::Composition& composition)
    : ProjectObject(importer), mInPoint(kInvalidTicks), mOutPoint(kInvalidTicks),
      mFrameRate(RateToTicksPerUnit(composition.GetFrameRate())),
      mMarkers(std::make_unique<MarkersObject>(importer))
{
}

// The out point is the source in point plus the length: in 1000 and length 500 give 1500. The
// frame rate comes from the composition, not from the layer's media.
Clip::Clip(ProjectDocument& importer, const TessAAF::Layer& layer, const TessAAF::Composition& composition)
    : ProjectObject(importer), mInPoint(layer.GetSourceInTicks()),
      mOutPoint(layer.GetSourceInTicks() + layer.GetSourceLengthTicks()),
      mFrameRate(RateToTicksPerUnit(composition.GetFrameRate())),
      mMarkers(std::make_unique<MarkersObject>(importer))
{
}

Clip::~Clip() = default;

XmlUtils::Element* Clip::WriteElement(ProjectDocument& importer, XmlUtils::TextView elementName,
                                        XmlUtils::TextView classID, XmlUtils::TextView version,
                                        XmlUtils::TextView kind)
{
    XmlUtils::Element* e = WriteHeader(importer, elementName, classID, version);
    // Kept as a member so that a derived class can add values at this level after the call.
    mClipLevel = XmlUtils::AppendVersionedChild(e, u"Clip", u"5");
    // An exact comparison: any other text, empty included, selects the media source.
    const bool sequence = kind == u"Sequence";

    XmlUtils::Element* node = XmlUtils::AppendVersionedChild(mClipLevel, u"Node", u"1");
    XmlUtils::Element* children = XmlUtils::AppendVersionedChild(node, u"Children", u"1");
    const Text& source = sequence ? mSequenceSourceID : mMediaSourceID;
    // A clip without a source id gets no Child entry for it; the markers are listed either way.
    if (!source.empty())
        XmlUtils::AppendReference(children, u"Child", source);
    XmlUtils::AppendReference(children, u"Child", mMarkers->GetObjectID());
    XmlUtils::Element* properties = XmlUtils::AppendVersionedChild(node, u"Properties", u"1");
    XmlUtils::AppendChild(properties, u"ksl.clip.label.color", u"12628897");
    XmlUtils::AppendChild(properties, u"ksl.clip.label.name", u"BE.Prefs.LabelColors.0");

    XmlUtils::AppendChild(mClipLevel, u"InUse", u"true");
    XmlUtils::AppendChild(mClipLevel, u"ClipID", importer.NewGuidText());
    XmlUtils::AppendObjectRef(mClipLevel, u"Source", source);
    // An unset point is written as the number of kInvalidTicks rather than left out.
    XmlUtils::AppendChild(mClipLevel, u"InPoint", Int64ToText(mInPoint));
    XmlUtils::AppendChild(mClipLevel, u"OutPoint", Int64ToText(mOutPoint));
    XmlUtils::AppendChild(mClipLevel, u"FrameRate", Int64ToText(mFrameRate));
    XmlUtils::AppendChildText(mClipLevel, u"PlayBackwards", mPlayBackwards);
    // A speed that is no number (a zero ratio upstream) plays at normal speed.
    XmlUtils::AppendChild(mClipLevel, u"PlaybackSpeed", DoubleToText(std::isfinite(mPlaybackSpeed) ? mPlaybackSpeed : 1.0));
    XmlUtils::Element* owner = XmlUtils::AppendVersionedChild(mClipLevel, u"MarkerOwner", u"1");
    // The markers are named twice, as a child of the node and here under their owner, with the
    // same id.
    XmlUtils::AppendObjectRef(owner, u"Markers", mMarkers->GetObjectID());
    return e;
}

} // namespace TessAAFImport

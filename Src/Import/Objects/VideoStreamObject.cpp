/*
 * Writes the video stream element of a footage: duration, frame size, pixel aspect and pulldown
 * come from the source, and the other values are constants or left empty.
 */
#include "Import/Objects/VideoStreamObject.h"

#include "Import/Objects/ImportObjectHelpers.h"
#include "Model/TessAAFFootage.h"

namespace TessAAFImport {

using namespace ObjectXml;

VideoStreamObject::VideoStreamObject(ProjectDocument& importer, const TessAAF::Footage& footage) : ProjectObject(importer)
{
    Element* e = WriteHeader(importer, u"VideoStream", u"a36e4719-3ec6-4a0c-ab11-8b4aab377aa5", u"5");
    Empty(e, u"IsStill");
    Value(e, u"Duration", Int(footage.GetDurationTicks()));
    Empty(e, u"AlphaType");
    Empty(e, u"CodecType");
    // The value is the duration of one frame, not a count of frames per second.
    Value(e, u"FrameRate", Int(footage.GetVideoFrameDuration()));
    Value(e, u"FrameRect", FrameRectText(footage.GetWidth(), footage.GetHeight()));
    Value(e, u"IsVectors", u"false");
    Empty(e, u"OveriddenFrameRate");  // spelled so
    Empty(e, u"IsContinuousTime");
    // This ratio is a fixed 1,1, and IsPAROverridden below is false. The source's real ratio goes
    // into OriginalPAR.
    Value(e, u"OverriddenPAR", u"1,1");
    Value(e, u"IsFrameStore", u"false");
    Value(e, u"IgnoreAlpha", u"false");
    Value(e, u"InvertAlpha", u"false");
    const Ratio par = footage.GetPixelAspect();
    Value(e, u"OriginalPAR", RatioText(par.GetNumerator(), par.GetDenominator()));
    // This flag is written as 1 or 0, unlike the neighbouring ones, which use the words true and
    // false.
    Value(e, u"RemovePulldown", footage.HasPulldown() ? u"1" : u"0");
    Value(e, u"IsFrameRateOverridden", u"false");
    Value(e, u"AlphaMatteColor", u"0,0,0");
    Value(e, u"IsPAROverridden", u"false");
}

} // namespace TessAAFImport

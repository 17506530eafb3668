/*
 * Derives a sequence's video settings and writes them as one element. Only the frame rate can come
 * from the composition; frame size and pixel aspect ratio are taken from the import format.
 */
#include "Import/Objects/VideoSettingsObject.h"

#include "Import/Objects/ImportObjectHelpers.h"
#include "Model/AAFBase.h"
#include "Model/TessAAFComposition.h"
#include "Model/TimeConversion.h"

namespace TessAAFImport {

using namespace ObjectXml;

int64_t VideoSettingsObject::FrameTicks(const ProjectDocument& importer, const TessAAF::Composition& composition)
{
    const double rate = composition.GetFrameRate();
    // A composition at 48000 units per second has no usable video rate, so the import format's
    // rate, say 25, is converted instead.
    return RateToTicksPerUnit(IsAudioRate(rate) ? ImportFormat(importer).GetFrameRate() : rate);
}

VideoSettingsObject::VideoSettingsObject(ProjectDocument& importer, const TessAAF::Composition& composition)
    : ProjectObject(importer)
{
    // Despite its name this holds ticks per frame, so a higher rate gives a smaller number.
    mFrameRate = FrameTicks(importer, composition);
    mWidth = static_cast<int32_t>(ImportFormat(importer).GetFrameWidth());
    mHeight = static_cast<int32_t>(ImportFormat(importer).GetFrameHeight());
    const Ratio par = ImportFormat(importer).GetPixelAspectRatio();
    mPixelAspectNumerator = par.GetNumerator();
    mPixelAspectDenominator = par.GetDenominator();

    Element* e = WriteHeader(importer, u"VideoSettings", u"58474264-30c4-43a2-bba5-dc0812df8a3a", u"6");
    Value(e, u"FrameRate", Int(mFrameRate));
    Value(e, u"FrameSize", FrameRectText(mWidth, mHeight));
    Value(e, u"PixelAspectRatio", RatioText(mPixelAspectNumerator, mPixelAspectDenominator));
}

} // namespace TessAAFImport

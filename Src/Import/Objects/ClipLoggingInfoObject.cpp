#include "Import/Objects/ClipLoggingInfoObject.h"

#include "Model/TessAAFComposition.h"
#include "Model/TessAAFFootage.h"
#include "Model/TextFormat.h"
#include "Model/TimeConversion.h"
#include "Platform/kvoMediaTypes.h"

namespace TessAAFImport {
namespace {

// The host's time display for a rate; 999 when there is no rate.
int32_t TimecodeFormat(Rational rate, bool dropFrame)
{
    if (rate.numerator == 0 || rate.denominator == 0)
        return 999;
    const kvomediatypes::FrameRate frameRate(double(rate.numerator) / double(rate.denominator));
    return kvomediatypes::GetTimeDisplayForFrameRate(frameRate, dropFrame, true);
}

} // namespace

ClipLoggingInfoObject::ClipLoggingInfoObject(ProjectDocument& importer, const TessAAF::Footage& source,
                                             const Text& clipName)
    : ProjectObject(importer), mMediaInPoint(source.GetTimecodeStartTicks()),
      mMediaOutPoint(source.GetTimecodeEndTicks()), mMediaFrameRate(source.GetVideoFrameDuration()),
      mClipName(clipName), mTapeName(source.GetTapeName()),
      mTimecodeFormat(TimecodeFormat(source.GetFrameRate(), source.IsDropFrame()))
{
    Write(importer);
}

ClipLoggingInfoObject::ClipLoggingInfoObject(ProjectDocument& importer, const TessAAF::Composition& composition)
    : ProjectObject(importer), mMediaInPoint(kInvalidTicks), mMediaOutPoint(kInvalidTicks),
      mMediaFrameRate(composition.GetFrameRate() != 0.0 ? RateToTicksPerUnit(composition.GetFrameRate())
                                                        : kTicksPerFrameNTSC),
      mClipName(composition.GetName()),
      mTimecodeFormat(TimecodeFormat(composition.GetEditRate(), composition.IsDropFrame()))
{
    Write(importer);
}

void ClipLoggingInfoObject::Write(ProjectDocument& importer)
{
    XmlUtils::Element* e =
        WriteHeader(importer, u"ClipLoggingInfo", u"77ab7fdd-dcdf-465d-9906-7a330ca1e738", u"3");
    XmlUtils::AppendChildText(e, u"Scene", u"");
    XmlUtils::AppendChildText(e, u"Handles", u"");
    XmlUtils::AppendChildText(e, u"LogNote", u"");
    XmlUtils::AppendChild(e, u"DateShot", u"2003,1,1");
    XmlUtils::AppendChildText(e, u"ClipName", mClipName);
    XmlUtils::AppendChildText(e, u"TapeName", mTapeName);
    XmlUtils::AppendChildText(e, u"ShotTake", u"");
    XmlUtils::AppendChild(e, u"MediaFrameRate", Int64ToText(mMediaFrameRate));
    XmlUtils::AppendChild(e, u"MediaInPoint", Int64ToText(mMediaInPoint));
    XmlUtils::AppendChildText(e, u"CaptureMode", u"");
    XmlUtils::AppendChildText(e, u"Description", u"");
    XmlUtils::AppendChild(e, u"TimecodeFormat", IntToText(mTimecodeFormat));
    XmlUtils::AppendChild(e, u"MediaOutPoint", Int64ToText(mMediaOutPoint));
}

} // namespace TessAAFImport

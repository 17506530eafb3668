#include "Import/Objects/AudioSettingsObject.h"

#include "Import/Objects/ImportObjectHelpers.h"
#include "Model/AAFBase.h"
#include "Model/TessAAFComposition.h"
#include "Model/TimeConversion.h"

namespace TessAAFImport {

using namespace ObjectXml;

AudioSettingsObject::AudioSettingsObject(ProjectDocument& importer, const TessAAF::Composition& composition)
    : ProjectObject(importer)
{
    // An audio-rate composition gives its own sample duration.
    const double rate = composition.GetFrameRate();
    mFrameRate = IsAudioRate(rate) ? RateToTicksPerUnit(rate) : RateToTicksPerUnit(ImportFormat(importer).GetAudioSampleRate());
    Element* e = WriteHeader(importer, u"AudioSettings", u"6baf5521-b132-4634-840e-13cec5bc86a4", u"6");
    Value(e, u"FrameRate", Int(mFrameRate));
    Value(e, u"ChannelType", u"1");
}

} // namespace TessAAFImport

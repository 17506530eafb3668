#include "Import/Params/VolumeParamObject.h"

#include "Import/Params/AudioObjectLayouts.h"
#include "Import/Objects/ImportObjectHelpers.h"
#include "Model/AAFConstantParam.h"
#include "Model/AAFTrack.h"
#include "Model/AAFVaryingParam.h"
#include "Model/EffectDefinitions.h"

namespace TessAAFImport {

VolumeParamObject::TrackGain VolumeParamObject::ReadTrackGain(const AAF::Track* track)
{
    TrackGain result;
    if (!track)
        return result;
    result.effect = FirstEffect(track->GetEffects(), EffectDefs::kMonoAudioGain);
    if (!result.effect)
        return result;
    const AAF::Param* amplitude = FirstParam(*result.effect, EffectDefs::kAmplitude);
    if (auto* constant = dynamic_cast<const AAF::ConstantParam*>(amplitude)) {
        if (auto v = RationalValue(*constant)) {
            result.found = true;
            result.gain = *v;
        }
    } else if (dynamic_cast<const AAF::VaryingParam*>(amplitude)) {
        result.varying = true;
    }
    return result;
}

VolumeParamObject::VolumeParamObject(ProjectDocument& importer, const AAF::Track* track) : ProjectObject(importer)
{
    const TrackGain gain = ReadTrackGain(track);
    ObjectXml::Element* e = WriteHeader(importer, u"AudioComponentParam_Volume", kAudioFloatParamClassID, u"8");
    AudioParamLayout p;
    p.name = u"Volume";
    p.lowerBound = u"0.0";
    p.upperBound = u"2.0";
    p.currentValue = ObjectXml::Double(gain.gain);
    p.unitsString = u"dB";
    p.startKeyframe = ObjectXml::StartKeyframeText(gain.found ? ObjectXml::Double(gain.gain) : u"1.0");
    p.controlType = u"2";
    p.timeVarying = true;
    WriteAudioParamValues(e, p);
}

} // namespace TessAAFImport

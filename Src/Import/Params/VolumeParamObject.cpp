#include "Import/Params/VolumeParamObject.h"

#include <cmath>

#include "Import/Params/AudioObjectLayouts.h"
#include "Import/Objects/ImportObjectHelpers.h"
#include "Model/AAFConstantParam.h"
#include "Model/AAFTrack.h"
#include "Model/AAFVaryingParam.h"
#include "Model/AAFControlPoint.h"
#include "Model/KeyframeList.h"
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
    } else if (auto* varying = dynamic_cast<const AAF::VaryingParam*>(amplitude)) {
        result.varying = varying;
    }
    return result;
}

namespace {

// The keyframes of a varying Amplitude: each point's value at its fraction of the track's end
// position, as the track's pan reads them. Values and times that cannot be read are left out.
// The first value read, if any.
std::optional<double> CollectGainKeyframes(const AAF::Track& track, const AAF::VaryingParam& amplitude,
                                           KeyframeList& list)
{
    std::optional<double> first;
    for (const AAF::ControlPoint* point : amplitude.GetControlPoints()) {
        if (!point)
            continue;
        const auto v = RationalValue(*point);
        const auto t = RationalFraction(point->GetTime());
        if (!v || !t)
            continue;
        const long double at = std::round(static_cast<long double>(track.GetEndPosition()) * *t);
        if (!(at > -9.2e18L && at < 9.2e18L))
            continue;
        list.AddKeyframe(new Keyframe(ObjectXml::Double(*v), u"", static_cast<int64_t>(at)));
        if (!first)
            first = v;
    }
    return first;
}

} // namespace

VolumeParamObject::VolumeParamObject(ProjectDocument& importer, const AAF::Track* track) : ProjectObject(importer)
{
    const TrackGain gain = ReadTrackGain(track);
    // A varying gain: its keyframes, the start keyframe left at unity, as the pan does.
    KeyframeList list(u"1.0");
    std::optional<double> first;
    if (gain.varying)
        first = CollectGainKeyframes(*track, *gain.varying, list);
    ObjectXml::Element* e = WriteHeader(importer, u"AudioComponentParam_Volume", kAudioFloatParamClassID, u"8");
    AudioParamLayout p;
    p.name = u"Volume";
    if (!list.GetKeyframes().empty())
        p.keyframes = list.GetKeyframesText();
    p.lowerBound = u"0.0";
    p.upperBound = u"2.0";
    p.currentValue = ObjectXml::Double(first.value_or(gain.gain));
    p.unitsString = u"dB";
    p.startKeyframe = ObjectXml::StartKeyframeText(gain.found ? ObjectXml::Double(gain.gain) : u"1.0");
    p.controlType = u"2";
    p.timeVarying = true;
    WriteAudioParamValues(e, p);
}

} // namespace TessAAFImport

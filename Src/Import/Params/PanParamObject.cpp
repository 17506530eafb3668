/*
 * Turns the pan values of a track's Mono Audio Pan effects into one Pan parameter.
 * CollectPanKeyframes fills a local list first, and the constructor then derives the keyframe
 * text, current value, start keyframe and time-varying flag from it. With no track or no readable
 * value the list stays empty, and the parameter has a current value of 0.5 and is not
 * time-varying.
 */
#include "Import/Params/PanParamObject.h"

#include <cmath>

#include "Import/Params/AudioObjectLayouts.h"
#include "Import/Objects/ImportObjectHelpers.h"
#include "Model/AAFConstantParam.h"
#include "Model/AAFControlPoint.h"
#include "Model/AAFEffect.h"
#include "Model/AAFTrack.h"
#include "Model/AAFVaryingParam.h"
#include "Model/EffectDefinitions.h"
#include "Model/KeyframeList.h"
#include "Model/TessAAFComposition.h"
#include "Model/TimeConversion.h"

namespace TessAAFImport {

namespace {

// Keyframes of every Mono Audio Pan effect of the track, in effect order. Values and point times
// that cannot be read (too short, zero denominator) are left out.
void CollectPanKeyframes(const TessAAF::Composition&, const AAF::Track& track, KeyframeList& list)
{
    for (const AAF::Effect* effect : track.GetEffects()) {
        if (!effect || effect->GetID() != EffectDefs::kMonoAudioPan)
            continue;
        const AAF::Param* pan = FirstParam(*effect, EffectDefs::kPanValue);
        // A null parameter fails both casts, so an effect without a pan value adds nothing. A
        // constant adds a single keyframe at the start keyframe time.
        if (auto* constant = dynamic_cast<const AAF::ConstantParam*>(pan)) {
            if (auto v = RationalValue(*constant))
                list.AddKeyframe(new Keyframe(ObjectXml::Double(*v), u"", ObjectXml::kStartKeyframeTime));
        } else if (auto* varying = dynamic_cast<const AAF::VaryingParam*>(pan)) {
            for (const AAF::ControlPoint* point : varying->GetControlPoints()) {
                if (!point)
                    continue;
                auto v = RationalValue(*point);
                // The point's time is a fraction of the track's end position: with an end of 1001
                // and a time of 1/2, the product 500.5 is rounded to 501.
                auto t = RationalFraction(point->GetTime());
                if (!v || !t)
                    continue;
                // A position beyond the 64-bit range (a damaged time) is left out too.
                const long double at = std::round(static_cast<long double>(track.GetEndPosition()) * *t);
                // The negated test also rejects NaN, which fails both comparisons. The limits lie
                // just inside the 64-bit range of about 9.22e18 either way, so the cast below
                // stays defined.
                if (!(at > -9.2e18L && at < 9.2e18L))
                    continue;
                const int64_t ticks = static_cast<int64_t>(at);
                list.AddKeyframe(new Keyframe(ObjectXml::Double(*v), u"", ticks));
            }
        }
    }
}

} // namespace

PanParamObject::PanParamObject(ProjectDocument& importer, const TessAAF::Composition& composition, const AAF::Track* track)
    : ProjectObject(importer)
{
    KeyframeList list(u"0.5");
    if (track)
        CollectPanKeyframes(composition, *track, list);
    // One readable constant is enough to set this, so a fixed pan is also written as time-varying.
    const bool timed = !list.GetKeyframes().empty();

    ObjectXml::Element* e = WriteHeader(importer, u"AudioComponentParam", kAudioFloatParamClassID, u"7");
    AudioParamLayout p;
    p.name = u"Pan";
    p.keyframes = list.GetKeyframesText();
    p.isInverted = true;
    p.lowerBound = u"0.0";
    p.upperBound = u"1.0";
    // The flag also guards front(), which must not be called on an empty list.
    p.currentValue = timed ? list.GetKeyframes().front()->GetValue() : ObjectXml::Text(u"0.5");
    p.rangeLocked = true;
    p.startKeyframe = list.GetStartKeyframe()->GetEncodedText();
    p.controlType = u"2";
    p.timeVarying = timed;
    WriteAudioParamValues(e, p);
}

} // namespace TessAAFImport

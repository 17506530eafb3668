// Audio effects: the clip volume, the track fader volume and the track pan. Host levels: clip
// 0.5 and track 1.0 are unity gain; pan 0.5 is the centre.
#include "Export/EffectValues.h"
#include "Export/TessAAFExporter.h"
#include "Core/ConversionLog.h"
#include "Model/TimeConversion.h"

namespace TessAAFExport {

using namespace EffectDefs;

namespace {

// Builds the same HostParam form that ParamAt gives, from a record already at hand. The parameter
// is marked present because the record exists; the text comes from the start keyframe and the
// number from StaticValue.
HostParam FromRecord(const ParamRecord& record)
{
    HostParam out;
    out.present = true;
    out.text = record.GetStartKeyframe().GetValue();
    out.value = StaticValue(record);
    out.keyframes = record.GetKeyframes();
    return out;
}

} // namespace

// An exact comparison with each name in the table. A component whose name is not there gets a
// warning in ConvertAudioEffects instead of a conversion.
bool IsClipVolume(const Text& matchName)
{
    for (const char16_t* name : ClipVolume::kMatchNames)
        if (matchName == name)
            return true;
    return false;
}

// Converts the clip volume and reports the rest: other effects and the clip's transitions each
// give a warning and are left out. Such warnings do not make the result false; an exception that
// reaches this method does.
bool Exporter::ConvertAudioEffects(TessAAF::Track& track, const AudioClipTrackItemRecord& item,
                                   TessAAF::Composition& composition, const AudioClipRecord&, TessAAF::Layer& layer,
                                   ExportProject& project)
{
    try {
        const int32_t trackIndex = item.GetTrackIndex();
        // Warnings take positions in the composition's edit units, while the host records count in
        // ticks.
        const auto units = [&](int64_t ticks) { return TicksToUnits(ticks, composition.GetEditRate()); };
        if (const AudioComponentChainRecord* chain = item.GetComponentChain()) {
            for (const Element* element : chain->GetComponents()) {
                // Null entries in the chain are skipped, as the component record is built from the
                // element.
                if (!element)
                    continue;
                AudioFilterComponentRecord component(element, project);
                if (IsClipVolume(component.GetMatchName()))
                    ConvertClipGain(composition, component, layer, project);
                else
                    EffectWarning(TessAAF::Msg::CantExportUnsupportedAudioEffect, component.GetMatchName(),
                                  composition, track, trackIndex, units(layer.GetStart()));
            }
        }
        // A two-sided head transition is not reported here, while a tail transition is reported
        // either way. A transition that ends one clip and starts the next therefore gives one
        // warning, not two.
        const AudioTransitionRecord* head = item.GetHeadTransition();
        if (head && !head->IsTwoSided())
            EffectWarning(TessAAF::Msg::CantExportUnsupportedAudioTransition, head->GetMatchName(), composition, track,
                          trackIndex, units(head->GetStart()));
        if (const AudioTransitionRecord* tail = item.GetTailTransition())
            EffectWarning(TessAAF::Msg::CantExportUnsupportedAudioTransition, tail->GetMatchName(), composition, track,
                          trackIndex, units(tail->GetStart()));
        return true;
    } catch (...) {
        return false;
    }
}

bool Exporter::ConvertClipGain(TessAAF::Composition& composition, const AudioFilterComponentRecord& component,
                               TessAAF::Layer& layer, ExportProject& project)
{
    try {
        // The 0.5 given here and to the neutral test is unity on the clip scale. The track volume
        // uses 1.0 in both places; with the clip's number there, a constant track level of 0.5
        // would pass as unity and be lost.
        const HostParam level = ParamAt(component.GetParams(), ClipVolume::kLevel, 0.5, project);
        if (level.IsNeutral(0.5))
            return true;
        AAF::Effect* effect = layer.AddEffect(MakeEffect(ClipVolume::kOperation, 1, 0));
        // The first function turns a host clip level into the AAF amplitude and then into a
        // rational; the second places each keyframe in time relative to this layer.
        effect->AddParam(MakeValueParam(
            ClipVolume::kAmplitudeParam, level, [this](double v) { return ParameterRational(ClipLevelToAAF(v)); },
            [&](int64_t ticks) { return ClipKeyframeTime(ticks, composition, layer); }));
        return true;
    } catch (...) {
        return false;
    }
}

bool Exporter::ConvertTrackGain(TessAAF::Composition& composition, const AudioComponentParamsRecord& params,
                                TessAAF::Track& track, ExportProject& project)
{
    try {
        const HostParam volume = ParamAt(params.GetParams(), TrackVolume::kVolume, 1.0, project);
        // Unity volume adds no effect to the track and still counts as success.
        if (volume.IsNeutral(1.0))
            return true;
        // An empty track has no times for its keyframes.
        if (volume.keyframes.size() > 1 && TicksToUnits(track.GetEndPosition(), composition.GetEditRate()) <= 0)
            return true;
        AAF::Effect* effect = track.AddEffect(MakeEffect(TrackVolume::kOperation, 1, 0));
        // Unlike the clip level, the fader value is not rescaled: a host volume of 0.5 goes out as
        // the rational for 0.5. Keyframe times are worked out against the whole track, not a
        // layer.
        effect->AddParam(MakeValueParam(
            TrackVolume::kAmplitudeParam, volume, [this](double v) { return ParameterRational(v); },
            [&](int64_t ticks) { return TrackKeyframeTime(ticks, composition, track); }));
        return true;
    } catch (...) {
        return false;
    }
}

bool Exporter::ConvertTrackPan(TessAAF::Composition& composition, const ParamRecord& param, TessAAF::Track& track,
                               ExportProject&)
{
    try {
        // The caller passes the pan record itself, so there is no lookup by index and the project
        // is not needed.
        const HostParam pan = FromRecord(param);
        if (pan.IsNeutral(0.5))
            return true;
        // The same guard as for the track volume. With two keyframes and a track end of 0 units
        // the pan is left out and the result is true; with one keyframe or none it is written even
        // on an empty track.
        if (pan.keyframes.size() > 1 && TicksToUnits(track.GetEndPosition(), composition.GetEditRate()) <= 0)
            return true;
        AAF::Effect* effect = track.AddEffect(MakeEffect(TrackPan::kOperation, 1, 0));
        effect->AddParam(MakeValueParam(
            TrackPan::kPanParam, pan, [this](double v) { return ParameterRational(v); },
            [&](int64_t ticks) { return TrackKeyframeTime(ticks, composition, track); }));
        return true;
    } catch (...) {
        // Any exception becomes a false result here, so it does not reach the caller.
        return false;
    }
}

} // namespace TessAAFExport

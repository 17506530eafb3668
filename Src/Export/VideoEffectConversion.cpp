// Video effects of a clip: TessAAFExport::Exporter's speed, frame hold, filter components and
// head transition of one video clip layer.
#include <algorithm>
#include <cmath>

#include "Export/EffectValues.h"
#include "Export/TessAAFExporter.h"
#include "Core/ConversionLog.h"
#include "Model/TessAAFTransition.h"
#include "Model/TimeConversion.h"

namespace TessAAFExport {

using namespace EffectDefs;

namespace {

// Gives a tick position or span in the composition's edit units. Warnings report their positions
// this way, and the frame hold and transition code use it to land on whole frames.
int64_t Frames(const TessAAF::Composition& composition, int64_t ticks)
{
    return TicksToUnits(ticks, composition.GetEditRate());
}

int64_t FrameTicks(const TessAAF::Composition& composition, int64_t frames)
{
    return UnitsToTicks(frames, composition.GetEditRate());
}

// Timeline ticks of a clip as ticks of its media, at the clip's speed (its size).
int64_t MediaTicks(int64_t ticks, double rate)
{
    // At normal speed the ticks pass through as integers, without a detour through double.
    // Otherwise the product is rounded to the nearest tick: 1000 ticks at rate 1.5 are 1500 media
    // ticks, and 1001 at 0.5 are 501.
    return rate == 1.0 ? ticks : std::llround(double(ticks) * rate);
}

} // namespace

int64_t Exporter::Placed(int64_t ticks) const
{
    // The unscaled case stays in integer arithmetic, so large tick values lose no precision. With
    // a scale the sum is cut toward zero: 1000 ticks at scale 2 and offset 50 land at 550.
    if (mPlaceScale == 1.0)
        return ticks + mPlaceOffset;
    return static_cast<int64_t>(std::trunc(double(ticks) / mPlaceScale + double(mPlaceOffset)));
}

void Exporter::EffectWarning(const char* key, const Text& name, const TessAAF::Composition& composition,
                             const TessAAF::Track& track, int32_t trackIndex, int64_t units) const
{
    // The track index comes in counted from 0 and is reported counted from 1. The position goes
    // out twice, as edit units and as timecode text, so units must already be in the composition's
    // edit rate, not ticks.
    TessAAF::AppendExportTimelineWarning(key, name, composition.GetSequenceName(), track.GetName(), trackIndex + 1,
                                         units,
                                         FramesToTimecodeText(units, composition.GetFrameRate(),
                                                              composition.IsDropFrame()));
}

HostParam Exporter::ParamAt(const std::vector<const Element*>& params, size_t index, double defaultValue,
                            const ExportProject& project)
{
    HostParam out;
    out.value = defaultValue;
    // An index past the list and a null entry both leave the default value with present false and
    // no keyframes. A converter that passes the neutral value as default therefore sees an absent
    // parameter as neutral and needs no case of its own.
    if (index >= params.size() || !params[index])
        return out;
    ParamRecord record(params[index], project);
    out.present = true;
    out.text = record.GetStartKeyframe().GetValue();
    out.value = StaticValue(record);
    out.keyframes = record.GetKeyframes();
    return out;
}

// The flag is only ever raised here, so it gathers over all the values of a component.
// ConvertVideoEffects clears it before each component and reads it afterwards.
Rational Exporter::ParameterRational(double v)
{
    bool saturated = false;
    const Rational r = MakeParameterRational(v, &saturated);
    mValueSaturated = mValueSaturated || saturated;
    return r;
}

// The caller receives ownership of the returned parameter. The convert function maps host values
// to written ones, and time is called just for the varying form.
AAF::Param* Exporter::MakeValueParam(const Def& def, const HostParam& param,
                                     const std::function<Rational(double)>& convert,
                                     const std::function<Rational(int64_t)>& time)
{
    // Two keyframes are the least that make a varying parameter. With exactly one, the value is
    // constant and is taken from that keyframe rather than from the static value; with none, the
    // static value is used.
    if (param.keyframes.size() > 1) {
        auto varying = std::make_unique<AAF::VaryingParam>();
        varying->SetParameterDefID(def.id);
        varying->SetValueTypeID(kRationalType);
        varying->SetName(def.name);
        for (const KeyframeRecord& keyframe : param.keyframes) {
            auto* point = new AAF::ControlPoint();
            const Rational value = convert(KeyframeValue(keyframe));
            point->SetRationalValue(value.numerator, value.denominator);
            point->SetTimeRational(time(keyframe.GetTime()));
            varying->AddControlPoint(point);
        }
        // Runs after the loop so that an override sees the complete list of points.
        FinishVaryingParam(*varying);
        return varying.release();
    }
    const double value = param.keyframes.size() == 1 ? KeyframeValue(param.keyframes[0]) : param.value;
    return MakeConstantRational(def, convert(value));
}

// Runs the steps in a fixed order: speed, frame hold, filter components, then transitions. The
// transition step reads the speed and source start that the earlier steps leave in the layer. The
// results of the single converters are not tested, so one that returns false does not stop the
// others; an exception that reaches this level ends the whole conversion with false.
bool Exporter::ConvertVideoEffects(const VideoClipTrackItemRecord& item, TessAAF::Composition& composition,
                                   TessAAF::Track& track, const ClipRecord& clip, TessAAF::Layer& layer,
                                   ExportProject& project, double factor)
{
    try {
        const int32_t trackIndex = item.GetTrackIndex();
        // A speed of exactly 0 has no ratio to write. ConvertSpeed plays such a clip at 1, and the
        // user is told here.
        if (clip.GetPlaybackSpeed() == 0.0f)
            EffectWarning(TessAAF::Msg::ExportZeroSpeedAsNormal, layer.GetClipName(), composition, track, trackIndex,
                          Frames(composition, layer.GetStart()));
        ConvertSpeed(clip, layer, factor);
        ConvertFrameHold(composition, clip, layer, project);

        if (const VideoComponentChainRecord* chain = item.GetComponentChain()) {
            for (const Element* element : chain->GetComponents()) {
                if (!element)
                    continue;
                VideoFilterComponentRecord component(element, project);
                const Text& name = component.GetMatchName();
                // Taken before the head transition moves the layer's start, so warnings about
                // components point at the clip's place before it is pulled back.
                const int64_t at = Frames(composition, layer.GetStart());
                // Must be cleared for each component, or a saturated value in one would also be
                // reported against those after it.
                mValueSaturated = false;
                if (name == VerticalFlip::kHost.matchName) {
                    layer.AddEffect(MakeEffect(VerticalFlip::kOperation, 1, 0));
                } else if (name == HorizontalFlip::kHost.matchName) {
                    layer.AddEffect(MakeEffect(HorizontalFlip::kOperation, 1, 0));
                } else if (name == Motion::kHost.matchName) {
                    // One motion component feeds three converters, which all read the same
                    // parameter list. Only rotation reports back, through wrapped, because its
                    // angle may have been changed on the way.
                    ConvertPosition(composition, component, layer, project);
                    ConvertScale(composition, component, layer, project);
                    bool wrapped = false;
                    ConvertRotation(composition, component, layer, project, wrapped);
                    if (wrapped)
                        EffectWarning(TessAAF::Msg::ConvertedRotation, name, composition, track, trackIndex, at);
                } else if (name == Crop::kHost.matchName) {
                    bool zoom = false;
                    ConvertCrop(composition, component, layer, project, zoom);
                    if (zoom)
                        EffectWarning(TessAAF::Msg::CantExportZoom, name, composition, track, trackIndex, at);
                } else if (name == CornerPin::kHost.matchName) {
                    ConvertCornerPin(composition, component, layer, project);
                } else if (name == ChromaKey::kHost.matchName) {
                    // The effect is written without parameters, so the warning is given for every
                    // chroma key, whatever its settings.
                    ConvertChromaKey(composition, component, layer, project);
                    EffectWarning(TessAAF::Msg::AllVideoEffecParamsIgnored, name, composition, track, trackIndex, at);
                } else if (name == Opacity::kHost.matchName) {
                    ConvertOpacity(composition, component, layer, project);
                } else {
                    // A component whose match name fits none of the above adds nothing to the
                    // layer and is only reported.
                    EffectWarning(TessAAF::Msg::CantExportVideoEffect, name, composition, track, trackIndex, at);
                }
                // Gives one warning per component, however many of its values were saturated.
                if (mValueSaturated)
                    EffectWarning(TessAAF::Msg::ExportSaturatedParameter, name, composition, track, trackIndex, at);
            }
        }
        // Waits until the component loop is over, since a later component could still change the
        // picture effect. It is skipped when the layer's picture scale is set.
        if (AAF::Effect* picture = layer.GetPictureInPictureEffect(); picture && !layer.IsPictureScaleSet())
            FinishPictureEffect(*picture);

        const VideoTransitionRecord* head = item.GetHeadTransition();
        const VideoTransitionRecord* tail = item.GetTailTransition();
        const bool twoSidedHead = head && head->IsTwoSided();
        const bool twoSidedTail = tail && tail->IsTwoSided();
        int64_t extended = 0;
        // The test order matters: a one-sided head never reaches ConvertVideoTransition. When it
        // succeeds, the layer's start has already moved back, and the length computations below
        // rely on that.
        const bool headMade =
            twoSidedHead && ConvertVideoTransition(composition, track, layer, item, *head, project, extended);
        // The clip covers the transitions made on its sides (a tail is made with the next clip).
        bool decided = false;
        int64_t length = 0;
        // The tail's end fixes the new length, measured from the start as it now stands. For a
        // clip at 100 to 200 with a head cut point of 10 and a tail transition ending at 210, the
        // start is 90 and the length 120.
        if (headMade && twoSidedTail) {
            length = Placed(tail->GetEnd()) - layer.GetStart();
            decided = true;
        } else if (headMade) {
            // With only a head transition the end of the clip stays put, so the length grows by
            // just the cut point: 100 becomes 110 for a cut of 10.
            length = extended;
            decided = true;
        } else if (twoSidedTail) {
            // No head was made, so the start is unchanged and only the end moves: a clip at 100
            // with a tail transition ending at 210 gets the length 110.
            length = Placed(tail->GetEnd()) - layer.GetStart();
            decided = true;
        }
        // A length of zero or less is not applied; the layer then keeps the lengths it had.
        if (decided && length > 0) {
            // The media covers the transitions at the clip's speed too.
            const double rate = std::fabs(layer.GetSpeed());
            // At normal speed media and timeline lengths are equal. At another speed only the
            // growth is scaled and added: at rate 2, a clip growing from 100 to 120 with 200 ticks
            // of media gets 200 + 40 = 240.
            if (rate == 1.0)
                layer.SetSourceLength(length);
            else
                layer.SetSourceLength(layer.GetSourceLength() + MediaTicks(length - layer.GetLength(), rate));
            // Has to follow the source length, whose growth is computed from the layer's old
            // length.
            layer.SetLength(length);
        }
        // One-sided transitions are not converted. They leave the clip's length alone and are
        // reported at the transition's own start.
        if (head && !twoSidedHead)
            EffectWarning(TessAAF::Msg::CantExportSingleInputVideoTransition, head->GetMatchName(), composition, track,
                          trackIndex, Frames(composition, Placed(head->GetStart())));
        if (tail && !twoSidedTail)
            EffectWarning(TessAAF::Msg::CantExportSingleInputVideoTransition, tail->GetMatchName(), composition, track,
                          trackIndex, Frames(composition, Placed(tail->GetStart())));
        return true;
    } catch (...) {
        return false;
    }
}

// The last argument is not used in this form; it exists for overrides. Backward play is a negative
// speed, so a clip played backwards at 2 gets -2.
bool Exporter::ConvertSpeed(const ClipRecord& clip, TessAAF::Layer& layer, double)
{
    try {
        double speed = clip.GetPlaybackSpeed();
        if (speed == 0.0)
            speed = 1.0;
        if (clip.GetPlayBackwards())
            speed = -speed;
        // Normal forward play needs no effect. Backward play at normal speed is -1 and does get
        // one.
        if (speed != 1.0) {
            const Rational ratio = SpeedRatio(speed);
            AAF::Effect* effect = layer.AddEffect(MakeEffect(Speed::kOperation, 1, 1));
            effect->AddParam(MakeConstantRational(Speed::kRatio, ratio));
            layer.SetSpeedRatio(ratio);
        }
        // Set even when no effect was written, because the transition and length code reads the
        // layer's speed to scale media ticks.
        layer.SetSpeed(speed);
        return true;
    } catch (...) {
        return false;
    }
}

// Turns a held clip into one source frame: the effect is added, then the layer's source range is
// cut to that frame. The timeline length is not touched.
bool Exporter::ConvertFrameHold(TessAAF::Composition& composition, const ClipRecord& clip, TessAAF::Layer& layer,
                                ExportProject& project)
{
    try {
        // The held frame counts in the clip's own media: from its source in point.
        const int64_t in = Frames(composition, layer.GetSourceStart());
        int64_t held = 0;
        switch (clip.GetFrameHold()) {
        case 1:
            held = in;
            break;
        // The last frame is the in point plus the length less one: in 100 with 50 frames holds
        // 149. The lower bound keeps an empty source range at the in point instead of the frame
        // before it.
        case 2:
            held = in + std::max<int64_t>(Frames(composition, layer.GetSourceLength()) - 1, 0);
            break;
        // Holds the frame at the first marker named "0". The marker's time is used as it is,
        // without adding the in point. A clip that is not a video clip, or has no such marker,
        // holds frame 0.
        case 3: {
            held = 0;
            const auto* video = dynamic_cast<const VideoClipRecord*>(&clip);
            if (const MarkerListRecord* markers = video ? video->GetMarkers() : nullptr) {
                for (const Text& id : markers->GetMarkerIDs()) {
                    const Element* e = project.FindObject(id);
                    if (!e)
                        continue;
                    MarkerRecord marker(e, project);
                    if (marker.GetName() == u"0") {
                        held = Frames(composition, marker.GetTime());
                        break;
                    }
                }
            }
            break;
        }
        // Other values mean no hold, and the layer is left as it was.
        default:
            return true;
        }
        layer.AddEffect(MakeEffect(FrameHold::kOperation, 1, 1));
        layer.SetSourceStart(FrameTicks(composition, held));
        layer.SetSourceLength(FrameTicks(composition, 1));
        return true;
    } catch (...) {
        return false;
    }
}

// An absent parameter reads as 100 and so counts as neutral. A keyframed opacity is written even
// if its static value is 100, since its keyframes may differ.
bool Exporter::ConvertOpacity(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                              TessAAF::Layer& layer, ExportProject& project)
{
    try {
        const HostParam opacity = ParamAt(component.GetParams(), Opacity::kOpacity, 100.0, project);
        if (opacity.IsNeutral(100.0))
            return true;
        AAF::Effect* effect = layer.AddEffect(MakeEffect(Opacity::kOperation, 2, 0));
        effect->AddParam(MakeValueParam(
            Opacity::kLevelParam, opacity, OpacityToAAF,
            [&](int64_t ticks) { return ClipKeyframeTime(ticks, composition, layer); }));
        return true;
    } catch (...) {
        return false;
    }
}

bool Exporter::ConvertChromaKey(TessAAF::Composition&, const VideoFilterComponentRecord&, TessAAF::Layer& layer,
                                ExportProject&)
{
    try {
        layer.AddEffect(MakeEffect(ChromaKey::kOperation, 1, 0));
        return true;
    } catch (...) {
        return false;
    }
}

// Works in three stages: fit the transition to the media available before the in point, build it
// and add it to the track, then pull the layer back. Nothing in the track or layer changes before
// the length check has passed.
bool Exporter::ConvertVideoTransition(TessAAF::Composition& composition, TessAAF::Track& track,
                                      TessAAF::Layer& layer, const VideoClipTrackItemRecord& item,
                                      const VideoTransitionRecord& record, ExportProject& project,
                                      int64_t& extendedLength)
{
    try {
        const int32_t trackIndex = item.GetTrackIndex();
        int64_t startTicks = Placed(record.GetStart());
        // Kept from before any shortening, so the warnings below name the place where the user
        // sees the transition in the host.
        const int64_t s = Frames(composition, startTicks);
        // For a transition from 90 to 110 over a clip starting at 100, the length is 20 and the
        // cut point 10.
        int64_t lengthTicks = Placed(record.GetEnd()) - startTicks;
        // The cut point: from the transition's start to the clip's start.
        int64_t cut = Placed(item.GetStart()) - startTicks;
        // The clip is pulled back by the cut point, its media by the cut point at the clip's speed;
        // its media has no frames before its start.
        const double rate = std::fabs(layer.GetSpeed());
        // The head must not reach before the start of the media. At normal speed, a cut of 10 with
        // only 4 ticks before the in point loses 6: the cut becomes 4, the start moves from 90 to
        // 96 and the length drops from 20 to 14, so the end stays at 110.
        if (MediaTicks(cut, rate) > layer.GetSourceStart() && cut > 0) {
            const int64_t available = std::max<int64_t>(layer.GetSourceStart(), 0);
            int64_t fits = available;
            if (rate != 1.0) {
                // Whole frames of the timeline that the media before the in point covers.
                const auto covered = static_cast<int64_t>(double(available) / rate);
                int64_t frames = Frames(composition, covered);
                // The conversion to frames may round up, which would ask for more media than there
                // is, so such a frame is dropped. Five media frames at rate 2 cover two and a half
                // timeline frames, and two are used.
                if (FrameTicks(composition, frames) > covered)
                    --frames;
                fits = FrameTicks(composition, std::max<int64_t>(frames, 0));
            }
            const int64_t missing = cut - fits;
            cut -= missing;
            startTicks += missing;
            lengthTicks -= missing;
            EffectWarning(TessAAF::Msg::ShortenedVideoTransition, record.GetMatchName(), composition, track, trackIndex,
                          s);
        }
        // Shortening can use up the whole transition. The caller then treats the clip as having no
        // head transition.
        if (lengthTicks <= 0)
            return false;

        auto transition = std::make_unique<TessAAF::Transition>();
        transition->SetStart(startTicks);
        transition->SetLength(lengthTicks);
        transition->SetMatchName(record.GetMatchName());
        transition->SetStartPercent(record.GetStartPercent());
        transition->SetEndPercent(record.GetEndPercent());

        // Overrides may choose another denominator, so the level values must be built with it
        // rather than with a fixed one.
        const int32_t d = LevelDenominator();
        auto level = std::make_unique<AAF::VaryingParam>();
        level->SetParameterDefID(kTransitionLevel.id);
        level->SetValueTypeID(kRationalType);
        level->SetName(kTransitionLevel.name);
        const auto levelPoint = [&](double fraction, int32_t time) {
            auto* point = new AAF::ControlPoint();
            const Rational v = TransitionLevelToAAF(fraction, d);
            point->SetRationalValue(v.numerator, v.denominator);
            point->SetTime(time, 100000);
            level->AddControlPoint(point);
        };
        // The two points stand at 0/100000 and 100000/100000, the start and end of the transition,
        // so their times do not depend on its length.
        levelPoint(record.GetStartPercent(), 0);
        levelPoint(record.GetEndPercent(), 100000);
        transition->AddParam(level.release());

        bool reversed = record.GetReverse();
        const Text& name = record.GetMatchName();
        bool wipe = false;
        int32_t wipeNumber = 0;
        // Nothing to prepare or report for a dissolve; it is built in the last branch below, which
        // unknown transitions share after their warning.
        if (name == Dissolve::kHost.matchName) {
        } else if (name == Wipe::kHost.matchName || name == Wipe::kBarnDoorsHost.matchName) {
            wipe = true;
            const int32_t direction = record.GetDirection();
            transition->SetDirection(static_cast<uint32_t>(direction));
            const bool barnDoors = name == Wipe::kBarnDoorsHost.matchName;
            wipeNumber = barnDoors ? project.GetBarnDoorsWipeNumber(direction) : project.GetWipeNumber(direction);
            // A number of 0 means the project has no wipe for this direction. Wipe 1 is written in
            // its place, with a warning, so the transition is kept.
            if (wipeNumber == 0) {
                wipeNumber = 1;
                EffectWarning(TessAAF::Msg::UnsupportedVideoTransition, name, composition, track, trackIndex, s);
            } else if (!barnDoors && Wipe::IsInverted(direction)) {
                // A direction without a wipe of its own: its opposite's wipe, reversed.
                const char* key = direction == 2    ? TessAAF::Msg::ConvertedRightOfWipe
                                  : direction == 4  ? TessAAF::Msg::ConvertedBottomOfWipe
                                  : direction == 32 ? TessAAF::Msg::ConvertedBottomRightOfWipe
                                                    : TessAAF::Msg::ConvertedBottomLeftOfWipe;
                // Toggles instead of setting true: a wipe that the host already reversed ends up
                // not reversed.
                reversed = !reversed;
                EffectWarning(key, name, composition, track, trackIndex, s);
            }
        } else {
            EffectWarning(TessAAF::Msg::UnsupportedVideoTransition, name, composition, track, trackIndex, s);
        }
        transition->SetReversed(reversed);
        if (wipe) {
            transition->SetID(Wipe::kOperation.id);
            transition->SetName(Wipe::kOperation.name);
            transition->AddParam(MakeConstantInt32(Wipe::kNumber, kInt32Type, wipeNumber));
            transition->AddParam(MakeConstantBoolean(Wipe::kReverse, reversed));
        } else {
            transition->SetID(Dissolve::kOperation.id);
            transition->SetName(Dissolve::kOperation.name);
        }
        transition->SetNumberInputs(2);
        transition->SetIsTimeWarp(0);
        // Uses the cut point after shortening, counted from the transition's adjusted start.
        transition->SetCutPoint(cut);
        track.AddItem(std::move(transition));

        // The timeline start moves by the cut and the source start by the cut at the clip's speed.
        // At rate 2 with a cut of 10, a layer at 100 with source start 40 goes to 90 and 20.
        // Scaling rounds, so the pull is capped at the media before the in point.
        int64_t pull = MediaTicks(cut, rate);
        if (rate != 1.0 && cut > 0)
            pull = std::min(pull, std::max<int64_t>(layer.GetSourceStart(), 0));
        layer.SetStart(layer.GetStart() - cut);
        layer.SetSourceStart(layer.GetSourceStart() - pull);
        // Only handed back, not set on the layer: the caller still has to weigh it against a
        // two-sided tail.
        extendedLength = layer.GetLength() + cut;

        // Border and anti-alias settings are not written. Any value other than these three brings
        // a warning, but the transition still counts as made.
        if (!(record.GetAntiAliasQuality() == 1 && record.GetBorderColor() == u"0,0,0" &&
              record.GetBorderWidth() == 0.0f))
            EffectWarning(TessAAF::Msg::CannotExportBorderProperties, name, composition, track, trackIndex, s);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace TessAAFExport

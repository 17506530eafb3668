/*
 * Checks the TessAAF classes, which build on the AAF model: default keyframe lists on a layer,
 * ownership through tracks and compositions, and values derived from frame counts and rates.
 * Layers need CreateDefaultParams before their keyframe lists can be used. Composition and Footage
 * are filled by setters first and then asked to compute, through UpdateDerived and ComputeTimes.
 * The expected tick values all fit 254016000000 ticks a second.
 */
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFFootage.h"
#include "Model/TessAAFLayer.h"
#include "Model/TessAAFTrack.h"
#include "Model/TessAAFTransition.h"

#include <gtest/gtest.h>

namespace {

using kvomediatypes::kTime_Invalid;
using kvomediatypes::TickTime;

TEST(TessAAFModel, LayerDefaultsAndKeyframeLists)
{
    TessAAF::Layer layer;
    EXPECT_EQ(layer.GetSpeed(), 1.0);
    EXPECT_EQ(layer.GetChannelType(), 1u);
    // The lists are null until CreateDefaultParams is called, so code that reads a fresh layer
    // must allow for that.
    EXPECT_EQ(layer.GetScaleXKeyframes(), nullptr);
    EXPECT_EQ(layer.GetLevelKeyframes(), nullptr);
    layer.CreateDefaultParams();
    struct Case { KeyframeList* list; const char16_t* value; bool point; };
    const Case cases[] = {
        {layer.GetScaleXKeyframes(), u"100.0", false}, {layer.GetScaleYKeyframes(), u"100.0", false},
        {layer.GetPositionKeyframes(), u"0.5:0.5", true}, {layer.GetRotationKeyframes(), u"0.0", false},
        {layer.GetOpacityKeyframes(), u"100.0", false}, {layer.GetLevelKeyframes(), u"0.5", false},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.list, nullptr);
        EXPECT_EQ(c.list->GetStartKeyframe()->GetValue(), c.value);
        EXPECT_EQ(c.list->GetStartKeyframe()->GetTime(), -91445760000000000LL);
        // The fields 5,4 occur only in the text of Point keyframes, so finding them shows that the
        // position list, and no other, has that type.
        EXPECT_EQ(c.list->GetStartKeyframeText().find(u",5,4,") != std::u16string::npos, c.point);
    }
}

TEST(TessAAFModel, TrackOwnsLayersWithEffectsAndKeyframes)
{
    // Runs under the sanitizer build: any leak or double delete fails it.
    auto* comp = new TessAAF::Composition;
    auto* track = new TessAAF::Track;
    track->SetName(u"V1");
    for (int i = 0; i < 3; ++i) {
        auto* layer = new TessAAF::Layer;
        layer->CreateDefaultParams();
        // Works only after CreateDefaultParams, since the getter would return null before it.
        layer->GetOpacityKeyframes()->AddKeyframe(new Keyframe(u"50.0", {}, 1000 * i));
        auto* pip = new AAF::Effect;
        layer->AddEffect(std::unique_ptr<AAF::Effect>(pip));
        layer->SetPictureInPictureEffect(pip);  // also held by the clip: deleted once
        layer->SetStart(i * 10);
        track->AddLayer(std::unique_ptr<TessAAF::Layer>(layer));
    }
    auto* tr = new TessAAF::Transition;
    tr->SetStart(10);
    tr->SetMatchName(u"Cross Dissolve");
    track->AddItem(std::unique_ptr<AAF::TrackItem>(tr));
    // Three layers start at 0, 10 and 20. The transition at 10 goes before the layer with the same
    // start, which puts it at index 1.
    ASSERT_EQ(track->GetItems().size(), 4u);
    EXPECT_EQ(track->GetItems()[1], static_cast<AAF::TrackItem*>(tr));
    comp->AddVideoTrack(std::unique_ptr<AAF::Track>(track));
    // Deleted through the base of the second base class too.
    AAF::Effect* asEffect = new TessAAF::Transition;
    delete asEffect;
    AAF::TrackItem* asItem = new TessAAF::Transition;
    delete asItem;
    delete comp;
}

TEST(TessAAFModel, CompositionDerivedValues)
{
    TessAAF::Composition comp;
    EXPECT_DOUBLE_EQ(comp.GetFrameRate(), 30000.0 / 1001.0);
    EXPECT_EQ(comp.GetDurationTicks(), 0);
    comp.SetEditRate(Rational{25, 1});
    // One frame at 25 frames a second is 254016000000 / 25 = 10160640000 ticks, so this is 50
    // frames.
    comp.SetLength(50 * 10160640000LL); // ticks: the model's times are host times
    comp.SetName(u"Seq");
    // Has to follow the setters, because the values read below are taken from the edit rate,
    // length and name set above.
    comp.UpdateDerived();
    EXPECT_DOUBLE_EQ(comp.GetFrameRate(), 25.0);
    EXPECT_EQ(comp.GetDurationTicks(), 50 * 10160640000LL);
    EXPECT_EQ(comp.GetSequenceName(), u"Seq");
}

TEST(TessAAFModel, FootageComputeTimes)
{
    TessAAF::Footage f;
    f.SetFrameRate(Rational{30000, 1001});
    f.SetLength(100);
    f.SetSourceStart(10);
    f.SetMediaLength(200);
    f.SetTimecodeStart(30);
    f.SetWidth(720);
    f.SetHeight(576);
    f.SetSampleRate(Rational{44100, 1});
    f.ComputeTimes();
    // A frame at 30000/1001 lasts 8475667200 ticks. Mark in is source start 10 times that, and
    // mark out is 10 + 100 = 110 times that.
    EXPECT_EQ(f.GetMarkIn().GetTicks(), 84756672000LL);
    EXPECT_EQ(f.GetMarkOut().GetTicks(), 932323392000LL);
    EXPECT_EQ(f.GetDurationTicks(), 100 * 8475667200LL);
    EXPECT_EQ(f.GetMediaDurationTicks(), 200 * 8475667200LL);
    EXPECT_EQ(f.GetTimecodeStartTicks(), 30 * 8475667200LL);
    // The timecode end counts from the timecode start over the whole media, 30 + 200 frames, not
    // over the 100 frames used.
    EXPECT_EQ(f.GetTimecodeEndTicks(), 230 * 8475667200LL);
    // No aspect was set; it follows from the 720 by 576 frame size.
    EXPECT_EQ(f.GetPixelAspect(), kPixelAspectDVPAL);
    EXPECT_EQ(f.GetAudioSampleDuration(), 5760000);
    EXPECT_EQ(f.GetVideoFrameDuration(), 8475667200LL);

    // Rates 0/1: the default durations; marks the reader set are kept.
    TessAAF::Footage g;
    g.SetMarkIn(TickTime(777));
    g.SetLength(5);
    g.ComputeTimes();
    // The default is 254016000000 / 48000 ticks, one sample at 48 kHz. The default frame duration
    // is that of 30000/1001.
    EXPECT_EQ(g.GetAudioSampleDuration(), 5292000);
    EXPECT_EQ(g.GetVideoFrameDuration(), 8475667200LL);
    EXPECT_EQ(g.GetMarkIn().GetTicks(), 777);
    // Five frames at a rate of zero have no length in time, so the result is 0 and there is no
    // division by the zero numerator. The default frame duration is not used here.
    EXPECT_EQ(g.GetDurationTicks(), 0);  // zero numerator

    TessAAF::Footage copy(f);
    EXPECT_EQ(copy.GetMarkOut(), f.GetMarkOut());
    EXPECT_EQ(copy.GetFrameRate(), f.GetFrameRate());
    TickTime vi, ai;
    copy.GetInPoints(vi, ai);
    // ComputeTimes sets the marks but leaves the in points alone, so they are still invalid in f
    // and in its copy.
    EXPECT_EQ(vi, kTime_Invalid);
}

} // namespace

// The legacy form's track conversion: nested sequences placed as their contents in the sequence
// that plays them, at its clip's start, track and speed.
#include <gtest/gtest.h>

#include <cmath>

#include "Core/ConversionLog.h"
#include "Model/AAFTransition.h"
#include "export/ExportTestSupport.h"
#include "export/LegacyTestSupport.h"

using namespace ExportTest;

namespace {

constexpr int64_t F = kFrame2997;

int64_t End(const AAF::TrackItem* item) { return item->GetStart() + item->GetLength(); }

struct Nesting {
    ProjectBuilder b;
    std::string shot;
    Nesting()
    {
        ProjectBuilder::MasterClip m;
        m.name = "Shot";
        m.media.audioChannelType = 0;
        shot = b.AddMasterClip(m);
    }
    // "N": clips A 0-50 and B 50-100 (frames, each from source frame 20) with a dissolve 45-55
    // between them, and one audio clip 0-100.
    std::string AddInner(int64_t frameTicks = F)
    {
        const int64_t f = frameTicks;
        const std::string dissolve = Dissolve(b, 45 * f, 55 * f);
        ProjectBuilder::Item a{shot, 0, 50 * f, 20 * f, 70 * f};
        a.tail = dissolve;
        ProjectBuilder::Item c{shot, 50 * f, 100 * f, 20 * f, 70 * f};
        c.head = dissolve;
        ProjectBuilder::Sequence n;
        n.name = "N";
        n.frameTicks = frameTicks;
        n.video.push_back({{a, c}, "Inner V1"});
        n.audio.push_back({{{shot, 0, 100 * f, 0, 100 * f}}, "Inner A1"});
        return b.AddSequence(n);
    }
    // A clip of the sequence from start to end at the speed.
    ProjectBuilder::Item Nested(const std::string& sequence, int64_t start, int64_t end, float speed = 1.0f)
    {
        ProjectBuilder::Item item{b.AddSequenceClip(sequence, "clip of " + sequence), start, end, 0, end - start};
        item.speed = std::fabs(speed);
        item.backwards = speed < 0;
        return item;
    }
    ProjectBuilder::Item Shot(int64_t start, int64_t end) { return {shot, start, end, 0, end - start}; }

    const TessAAF::Composition* Convert(const std::string& name = "P")
    {
        TessAAF::ClearConversionLog();
        exporter = ExportTest::Convert(b.Xml(), true);
        return Named(*exporter, kvocore::utility::UTF8ToUTF16(name));
    }
    std::unique_ptr<TessAAFExport::Exporter> exporter;
};

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

// A nested sequence with a two-sided dissolve on track 2 at frame 100, played at 1, 2 and -1:
// its clips and dissolve land on track 2, shifted and scaled together, every length positive.
TEST(LegacyTracks, NestedSequenceWithADissolveAtEachSpeed)
{
    struct Case {
        float speed;
        double scale;
        Rational ratio; // of the clips' motion control; none when 0/0
    } cases[] = {{1.0f, 1.0, {0, 0}}, {2.0f, 2.0, {500000, 1000000}}, {-1.0f, 1.0, {0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Nesting t;
        const std::string n = t.AddInner();
        ProjectBuilder::Sequence p;
        p.name = "P";
        const auto length = static_cast<int64_t>(100 * F / c.scale);
        p.video.push_back({{t.Shot(0, 300 * F)}, "V1"});
        p.video.push_back({{t.Nested(n, 100 * F, 100 * F + length, c.speed)}, "V2"});
        p.audio.push_back({{t.Nested(n, 100 * F, 100 * F + length, c.speed)}, "A1"});
        t.b.AddSequence(p);
        const TessAAF::Composition* comp = t.Convert();
        ASSERT_NE(comp, nullptr);
        ASSERT_EQ(comp->GetVideoTracks().size(), 2u) << "the nested track reuses track 2";
        EXPECT_TRUE(comp->GetNestedSequenceIDs().empty());
        EXPECT_EQ(Layers(comp->GetVideoTracks()[0]).size(), 1u);

        const auto layers = Layers(comp->GetVideoTracks()[1]);
        const auto transitions = Transitions(comp->GetVideoTracks()[1]);
        ASSERT_EQ(layers.size(), 2u);
        ASSERT_EQ(transitions.size(), 1u);
        const AAF::TrackItem* a = layers[0];
        const AAF::TrackItem* b = layers[1];
        const AAF::TrackItem* d = transitions[0];
        const auto placed = [&](int64_t frames) { return static_cast<int64_t>(std::trunc(frames * F / c.scale)) + 100 * F; };
        EXPECT_EQ(a->GetStart(), 100 * F);
        EXPECT_EQ(d->GetStart(), placed(45));
        EXPECT_EQ(End(d), placed(55));
        EXPECT_EQ(End(a), End(d)) << "the outgoing clip covers the dissolve";
        EXPECT_EQ(b->GetStart(), d->GetStart()) << "the incoming clip is pulled back to the dissolve";
        EXPECT_EQ(End(b), placed(100));
        EXPECT_EQ(dynamic_cast<const AAF::Transition*>(d)->GetCutPoint(), placed(50) - placed(45));
        for (const AAF::TrackItem* item : {a, b, d})
            EXPECT_GT(item->GetLength(), 0);
        // The legacy form's Level counts in 2^30.
        const auto* level =
            dynamic_cast<const AAF::VaryingParam*>(ParamNamed(*dynamic_cast<const AAF::Effect*>(d), u"Level"));
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(RationalOf(level, 0), (Rational{0, 1073741824}));
        EXPECT_EQ(RationalOf(level, 1), (Rational{1073741824, 1073741824}));
        EXPECT_EQ(comp->GetDurationTicks(), 300 * F);
        for (const TessAAF::Layer* layer : layers) {
            EXPECT_FALSE(layer->IsNestedSequence());
            EXPECT_EQ(layer->GetSpeed(), c.scale);
            const AAF::Effect* motion = EffectNamed(*layer, u"Motion Control");
            ASSERT_EQ(motion != nullptr, c.ratio.denominator != 0);
            if (motion) {
                EXPECT_EQ(RationalOf(ParamNamed(*motion, u"AvidRatio")), c.ratio);
            }
        }

        ASSERT_EQ(comp->GetAudioTracks().size(), 1u);
        const auto sound = Layers(comp->GetAudioTracks()[0]);
        ASSERT_EQ(sound.size(), 1u);
        EXPECT_EQ(sound[0]->GetStart(), 100 * F);
        EXPECT_EQ(sound[0]->GetLength(), placed(100) - 100 * F);

        const std::string log = LogText();
        EXPECT_EQ(Count(log, "Cannot retain the nested sequence \"N\""), 2u) << log; // video and audio
        EXPECT_NE(log.find("Position: 100,"), std::string::npos) << log;
        EXPECT_EQ(Count(log, "in reverse"), c.speed < 0 ? 2u : 0u) << log;
        EXPECT_EQ(log.find("would overlap"), std::string::npos) << log;
    }
}

// A nested sequence on track 3 of a nested sequence: the innermost contents start on the track
// that holds the middle clip, at the product of both speeds; nested tracks beyond the parent's
// are added at the end.
TEST(LegacyTracks, NestingWithinNesting)
{
    Nesting t;
    const std::string n = t.AddInner();
    ProjectBuilder::Sequence m;
    m.name = "M";
    m.video.push_back({{t.Shot(0, 200 * F)}, "M1"});
    m.video.push_back({{}, "M2"});
    m.video.push_back({{t.Nested(n, 10 * F, 60 * F, 2.0f)}, "M3"});
    const std::string middle = t.b.AddSequence(m);
    ProjectBuilder::Sequence p;
    p.name = "P";
    p.video.push_back({{t.Shot(0, 100 * F)}, "V1"});
    p.video.push_back({{t.Nested(middle, 100 * F, 200 * F, 2.0f)}, "V2"});
    t.b.AddSequence(p);
    const TessAAF::Composition* comp = t.Convert();
    ASSERT_NE(comp, nullptr);
    ASSERT_EQ(comp->GetVideoTracks().size(), 4u);
    const auto name = [&](size_t i) { return static_cast<const TessAAF::Track*>(comp->GetVideoTracks()[i])->GetName(); };
    EXPECT_EQ(name(1), u"M1");
    EXPECT_EQ(name(2), u"M2");
    EXPECT_EQ(name(3), u"Inner V1");

    const auto middleClips = Layers(comp->GetVideoTracks()[1]);
    ASSERT_EQ(middleClips.size(), 1u);
    EXPECT_EQ(middleClips[0]->GetStart(), 100 * F);
    EXPECT_EQ(middleClips[0]->GetLength(), 100 * F);
    EXPECT_TRUE(Layers(comp->GetVideoTracks()[2]).empty());

    const auto inner = Layers(comp->GetVideoTracks()[3]);
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(inner[0]->GetStart(), 105 * F); // 100 + 10 / 2
    EXPECT_EQ(End(inner[1]), 105 * F + 25 * F); // 100 frames at speed 4
    for (const TessAAF::Layer* layer : inner) {
        EXPECT_EQ(layer->GetSpeed(), 4.0);
        const AAF::Effect* motion = EffectNamed(*layer, u"Motion Control");
        ASSERT_NE(motion, nullptr);
        EXPECT_EQ(RationalOf(ParamNamed(*motion, u"AvidRatio")), (Rational{250000, 1000000}));
    }
    EXPECT_EQ(Count(LogText(), "Cannot retain the nested sequence"), 3u) << LogText();
}

// Placed contents never overlap what a track already holds: the later item goes up a track, a
// new one if need be, with a warning.
TEST(LegacyTracks, OverlappingItemsMoveUpATrack)
{
    Nesting t;
    const std::string n = t.AddInner();
    ProjectBuilder::Sequence p;
    p.name = "P";
    // The nested clip is 50 frames long but its sequence 100: its contents reach frame 200.
    p.video.push_back({{t.Nested(n, 100 * F, 150 * F), t.Shot(150 * F, 250 * F), t.Shot(300 * F, 400 * F)}, "V1"});
    p.video.push_back({{t.Shot(120 * F, 130 * F), t.Shot(200 * F, 260 * F)}, "V2"});
    t.b.AddSequence(p);
    const TessAAF::Composition* comp = t.Convert();
    ASSERT_NE(comp, nullptr);
    ASSERT_EQ(comp->GetVideoTracks().size(), 3u);
    const auto first = Layers(comp->GetVideoTracks()[0]);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0]->GetStart(), 100 * F);
    EXPECT_EQ(first[2]->GetStart(), 300 * F) << "a clip after the overlap stays where it was";
    const auto second = Layers(comp->GetVideoTracks()[1]);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0]->GetStart(), 120 * F) << "a V2 clip where nothing overlaps it";
    EXPECT_EQ(second[1]->GetStart(), 150 * F) << "the V1 clip moved up";
    const auto third = Layers(comp->GetVideoTracks()[2]);
    ASSERT_EQ(third.size(), 1u);
    EXPECT_EQ(third[0]->GetStart(), 200 * F) << "the V2 clip moved up to a new track";
    for (const AAF::Track* track : comp->GetVideoTracks()) {
        const auto& items = track->GetItems();
        for (size_t i = 1; i < items.size(); ++i) {
            if (!dynamic_cast<const AAF::Transition*>(items[i]) && !dynamic_cast<const AAF::Transition*>(items[i - 1])) {
                EXPECT_LE(End(items[i - 1]), items[i]->GetStart());
            }
        }
    }
    EXPECT_EQ(Count(LogText(), "would overlap another clip"), 2u) << LogText();
}

// A sequence that nests itself, directly or through another, is placed once; the clip that
// would repeat it is left out with a warning.
TEST(LegacyTracks, NestingCyclesAreFlattenedOnce)
{
    Nesting t;
    const std::string p = t.b.ReserveID(), q = t.b.ReserveID();
    ProjectBuilder::Sequence sp, sq, self;
    sp.name = "P";
    sp.id = p;
    sp.video.push_back({{t.Shot(0, 10 * F), t.Nested(q, 10 * F, 20 * F)}, "V1"});
    sq.name = "Q";
    sq.id = q;
    sq.video.push_back({{t.Shot(0, 5 * F), t.Nested(p, 5 * F, 10 * F)}, "V1"});
    t.b.AddSequence(sp);
    t.b.AddSequence(sq);
    self.name = "Self";
    self.id = t.b.ReserveID();
    self.video.push_back({{t.Shot(0, 10 * F), t.Nested(self.id, 10 * F, 20 * F)}, "V1"});
    t.b.AddSequence(self);
    const TessAAF::Composition* comp = t.Convert();
    ASSERT_NE(comp, nullptr);
    const auto layers = Layers(comp->GetVideoTracks()[0]);
    ASSERT_EQ(layers.size(), 2u); // its own clip and Q's
    EXPECT_EQ(layers[1]->GetStart(), 10 * F);
    const TessAAF::Composition* alone = Named(*t.exporter, u"Self");
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(Layers(alone->GetVideoTracks()[0]).size(), 1u);
    EXPECT_EQ(Count(LogText(), "because the nested sequence contains this sequence"), 3u) << LogText();
}

// The composition keeps its own rate: a nested sequence at 25 frames a second lands at the
// same times in a sequence at 29.97.
TEST(LegacyTracks, NestedRateDoesNotReplaceTheComposition)
{
    Nesting t;
    const std::string n = t.AddInner(kFrame25);
    ProjectBuilder::Sequence p;
    p.name = "P";
    p.video.push_back({{t.Nested(n, 100 * F, 100 * F + 100 * kFrame25)}, "V1"});
    t.b.AddSequence(p);
    const TessAAF::Composition* comp = t.Convert();
    ASSERT_NE(comp, nullptr);
    EXPECT_EQ(comp->GetEditRate(), (Rational{30000, 1001}));
    const auto layers = Layers(comp->GetVideoTracks()[0]);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0]->GetStart(), 100 * F);
    EXPECT_EQ(End(layers[1]), 100 * F + 100 * kFrame25);
    const TessAAF::Composition* inner = Named(*t.exporter, u"N");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->GetEditRate(), (Rational{25, 1}));
}

// A bad item loses only itself: a clip of a sequence that is not there, on video and audio.
TEST(LegacyTracks, BadNestedItemsAreSkippedWithAWarning)
{
    Nesting t;
    ProjectBuilder::Sequence p;
    p.name = "P";
    p.video.push_back({{t.Nested("9999", 0, 10 * F), t.Shot(10 * F, 20 * F)}, "V1"});
    p.audio.push_back({{t.Nested("9999", 0, 10 * F), t.Shot(10 * F, 20 * F)}, "A1"});
    t.b.AddSequence(p);
    const TessAAF::Composition* comp = t.Convert();
    ASSERT_NE(comp, nullptr);
    ASSERT_EQ(Layers(comp->GetVideoTracks()[0]).size(), 1u);
    EXPECT_EQ(Layers(comp->GetVideoTracks()[0])[0]->GetStart(), 10 * F);
    ASSERT_EQ(Layers(comp->GetAudioTracks()[0]).size(), 1u);
    EXPECT_EQ(Count(LogText(), "Cannot export video clip"), 1u) << LogText();
    EXPECT_EQ(Count(LogText(), "Cannot export audio clip"), 1u) << LogText();
}

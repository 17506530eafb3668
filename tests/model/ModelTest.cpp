/*
 * Checks the object model: who deletes what, how a track orders its items, default values, the
 * byte order of mob IDs, parameter bytes, shared metadata and the replaceable library loader.
 * Objects are made with new, kept as raw pointers for later comparison and handed over in a
 * unique_ptr. Counted subclasses share the counter gLive, so the ownership tests rely on it being
 * zero when they start. The loader test changes global state and has to put it back for whatever
 * runs after it in the same process.
 */
#include "Model/AAFBase.h"
#include "Model/AAFClip.h"
#include "Model/AAFComposition.h"
#include "Model/AAFConstantParam.h"
#include "Model/AAFLibrary.h"
#include "Model/AAFMasterMob.h"
#include "Model/AAFSource.h"
#include "Model/AAFTrack.h"
#include "Model/AAFTransition.h"
#include "Model/AAFVaryingParam.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using kvomediatypes::kTime_Invalid;

// Counts live model objects so a test can see that everything built was deleted once.
std::atomic<int> gLive{0};

// The count falls only if the destructor of this derived type runs, so a forgotten delete, or one
// that skips the derived part, leaves gLive above zero. The other Counted types work the same way.
struct CountedClip : AAF::Clip {
    CountedClip() { ++gLive; }
    ~CountedClip() override { --gLive; }
};
struct CountedTransition : AAF::Transition {
    CountedTransition() { ++gLive; }
    ~CountedTransition() override { --gLive; }
};
struct CountedEffect : AAF::Effect {
    CountedEffect() { ++gLive; }
    ~CountedEffect() override { --gLive; }
};
struct CountedConstant : AAF::ConstantParam {
    CountedConstant() { ++gLive; }
    ~CountedConstant() override { --gLive; }
};
struct CountedPoint : AAF::ControlPoint {
    CountedPoint() { ++gLive; }
    ~CountedPoint() override { --gLive; }
};

// Returns a parameter the caller must hand on or delete. Point i has value i/1 at time i/n, so n =
// 3 gives times 0/3, 1/3 and 2/3. The points are counted but the VaryingParam itself is not.
AAF::VaryingParam* LevelWithPoints(int n)
{
    auto* p = new AAF::VaryingParam;
    for (int i = 0; i < n; ++i) {
        auto* cp = new CountedPoint;
        cp->SetRationalValue(i, 1);
        cp->SetTime(i, n);
        p->AddControlPoint(cp);
    }
    return p;
}

TEST(Model, CompositionOwnsEverythingBelowIt)
{
    {
        // Each track gets 30 counted objects: four clips with an effect, a constant and three
        // points each (24), a transition with two points (3) and a track effect with two points
        // (3). Three tracks make 90, and deleting the composition alone must bring the count back
        // to zero.
        auto* comp = new AAF::Composition;
        for (int t = 0; t < 3; ++t) {
            auto* track = new AAF::Track;
            for (int i = 0; i < 4; ++i) {
                auto* clip = new CountedClip;
                clip->SetStart(i * 100);
                clip->SetLength(100);
                auto* effect = new CountedEffect;
                auto* level = new CountedConstant;
                level->SetRationalValue(1, 2);
                effect->AddParam(level);
                effect->AddParam(LevelWithPoints(3));
                clip->AddEffect(std::unique_ptr<AAF::Effect>(effect));
                track->AddItem(std::unique_ptr<AAF::TrackItem>(clip));
            }
            auto* tr = new CountedTransition;
            tr->SetStart(100);
            tr->AddParam(LevelWithPoints(2));
            track->AddItem(std::unique_ptr<AAF::TrackItem>(tr));
            // Whole-track effects belong to the track.
            auto* pan = new CountedEffect;
            pan->AddParam(LevelWithPoints(2));
            track->AddEffect(std::unique_ptr<AAF::Effect>(pan));
            // A second unique_ptr now holds the same effect. AddEffect has to release it without
            // deleting, or the entry already on the track would dangle.
            track->AddEffect(std::unique_ptr<AAF::Effect>(pan));  // listed once
            if (t == 0)
                comp->AddVideoTrack(std::unique_ptr<AAF::Track>(track));
            else
                comp->AddAudioTrack(std::unique_ptr<AAF::Track>(track));
        }
        comp->AddMarker(std::make_unique<AAF::Marker>(u"m", 10, u"comment"));
        EXPECT_GT(gLive.load(), 0);
        delete comp;
    }
    EXPECT_EQ(gLive.load(), 0);
}

TEST(Model, TrackItemAddedTwiceIsHeldAndDeletedOnce)
{
    {
        // The track is local to the inner block, so it and its clip are gone before the counter is
        // read.
        AAF::Track track;
        auto* clip = new CountedClip;
        track.AddItem(std::unique_ptr<AAF::TrackItem>(clip));
        track.AddItem(std::unique_ptr<AAF::TrackItem>(clip));
        EXPECT_EQ(track.GetItems().size(), 1u);
    }
    EXPECT_EQ(gLive.load(), 0);
}

TEST(Model, TrackOrderIsByStartTransitionsFirstAndStable)
{
    AAF::Track track;
    auto* c100 = new AAF::Clip;
    c100->SetStart(100);
    auto* t100 = new AAF::Transition;
    t100->SetStart(100);
    auto* c50 = new AAF::Clip;
    c50->SetStart(50);
    auto* c10 = new AAF::Clip;
    c10->SetStart(10);
    track.AddItem(std::unique_ptr<AAF::TrackItem>(c100));
    track.AddItem(std::unique_ptr<AAF::TrackItem>(t100));
    track.AddItem(std::unique_ptr<AAF::TrackItem>(c50));
    track.AddItem(std::unique_ptr<AAF::TrackItem>(c10));
    // The transition was added after c100 yet comes before it, because both start at 100. The cast
    // picks its TrackItem base, which is the pointer the track holds.
    std::vector<AAF::TrackItem*> expected{c10, c50, static_cast<AAF::TrackItem*>(t100), c100};
    EXPECT_EQ(track.GetItems(), expected);

    // Items of the same kind at the same start keep the order they came in.
    AAF::Track same;
    std::vector<AAF::TrackItem*> clips;
    // Common std::sort implementations use insertion sort on short ranges, which happens to keep
    // equal items in order. Forty equal items are enough for an unstable sort to show itself.
    for (int i = 0; i < 40; ++i) {
        auto* c = new AAF::Clip;
        c->SetStart(0);
        c->SetSourceSlotID(i);
        clips.push_back(c);
        same.AddItem(std::unique_ptr<AAF::TrackItem>(c));
    }
    EXPECT_EQ(same.GetItems(), clips);
}

TEST(Model, DefaultsOfNewObjects)
{
    AAF::Composition comp;
    // 30000/1001 is about 29.97 frames a second, which timecode counts as 30 with drop-frame.
    EXPECT_EQ(comp.GetEditRate(), (Rational{30000, 1001}));
    EXPECT_TRUE(comp.IsDropFrame());
    EXPECT_EQ(comp.GetTimecodeFPS(), 30u);
    EXPECT_EQ(comp.GetFrameWidth(), 720u);
    EXPECT_EQ(comp.GetFrameHeight(), 480u);
    kvomediatypes::TickTime vi, ai, vo, ao;
    comp.GetMarkIns(vi, ai);
    comp.GetMarkOuts(vo, ao);
    EXPECT_EQ(vi, kTime_Invalid);
    EXPECT_EQ(ai, kTime_Invalid);
    EXPECT_EQ(vo, kTime_Invalid);
    EXPECT_EQ(ao, kTime_Invalid);
    EXPECT_TRUE(comp.SetEditRateFromDouble(25.0));
    EXPECT_EQ(comp.GetEditRate(), (Rational{25, 1}));
    // A rate of zero is refused, and the 25/1 set before it must survive the failed call.
    EXPECT_FALSE(comp.SetEditRateFromDouble(0.0));
    EXPECT_EQ(comp.GetEditRate(), (Rational{25, 1}));

    AAF::Clip clip;
    EXPECT_EQ(clip.GetSpeedRatio(), (Rational{1, 1}));
    EXPECT_TRUE(IsNullMobID(clip.GetSourceMobID()));

    AAF::Source src;
    EXPECT_EQ(src.GetWidth(), 720u);
    EXPECT_EQ(src.GetHeight(), 480u);
    EXPECT_TRUE(src.IsDropFrame());
    EXPECT_EQ(src.GetFrameRate(), (Rational{0, 1}));
    src.SetFrameRate(Rational{30000, 1001});
    EXPECT_DOUBLE_EQ(src.GetFrameRateValue(), 30000.0 / 1001.0);
    // Dividing doubles by a zero denominator would give infinity; the getter must answer 0.0
    // instead.
    src.SetSampleRate(Rational{48000, 0});
    EXPECT_EQ(src.GetSampleRateValue(), 0.0);
}

TEST(Model, MobIDOrderIsUnsignedByteWise)
{
    uint8_t a[32] = {}, b[32] = {};
    a[5] = 0x80;
    b[5] = 0x81;
    EXPECT_TRUE(MobIDLess(MobIDFromBytes(a), MobIDFromBytes(b)));
    EXPECT_FALSE(MobIDLess(MobIDFromBytes(b), MobIDFromBytes(a)));
    // This pair is the one that catches signed bytes: as int8_t, 0x7F is 127 and 0x80 is -128,
    // which would reverse the order. The pair 0x80 and 0x81 sorts the same way signed or unsigned.
    a[5] = 0x7F;
    b[5] = 0x80;
    EXPECT_TRUE(MobIDLess(MobIDFromBytes(a), MobIDFromBytes(b)));
    // The first differing byte decides, also within the material's integer fields.
    uint8_t c[32] = {}, d[32] = {};
    c[16] = 0x02;  // low byte of Data1
    d[19] = 0x01;  // high byte of Data1
    // Read as a little-endian integer, c's field is 2 and d's is 0x01000000, so comparing integers
    // would put c first. Byte by byte, index 16 decides: 0 in d is below 2 in c.
    EXPECT_TRUE(MobIDLess(MobIDFromBytes(d), MobIDFromBytes(c)));
    EXPECT_TRUE(MobIDEquals(MobIDFromBytes(a), MobIDFromBytes(a)));
    EXPECT_FALSE(MobIDEquals(MobIDFromBytes(a), MobIDFromBytes(b)));
}

TEST(Model, ParameterValuesAndControlPoints)
{
    AAF::ConstantParam p;
    const uint8_t shortValue[2] = {1, 2};
    const uint8_t longValue[6] = {9, 8, 7, 6, 5, 4};
    p.SetValue(shortValue, 2);
    // The second value is longer than the first, so storage sized for two bytes would not do; size
    // and content must both be replaced.
    p.SetValue(longValue, 6);
    ASSERT_EQ(p.GetValueSize(), 6u);
    EXPECT_EQ(0, std::memcmp(p.GetValue(), longValue, 6));
    // A rational is stored as two int32_t in machine order, numerator first, so the size goes from
    // 6 to 8. The bytes are read back with memcpy, which needs no alignment.
    p.SetRationalValue(-3, 7);
    ASSERT_EQ(p.GetValueSize(), 8u);
    int32_t nd[2];
    std::memcpy(nd, p.GetValue(), 8);
    EXPECT_EQ(nd[0], -3);
    EXPECT_EQ(nd[1], 7);

    AAF::VaryingParam v;
    auto* a = new AAF::ControlPoint;
    auto* b = new AAF::ControlPoint;
    auto* first = new AAF::ControlPoint;
    // Index -1 appends and index 0 inserts at the front, hence first, a, b.
    v.AddControlPoint(a, -1);
    v.AddControlPoint(b, -1);
    v.AddControlPoint(first, 0);
    EXPECT_EQ(v.GetControlPoints(), (std::vector<AAF::ControlPoint*>{first, a, b}));

    AAF::ControlPoint cp;
    cp.SetValue(longValue, 6);
    cp.SetTime(1, 3);
    // The copy needs its own buffer: equal bytes at a different address. Sharing the address would
    // tie the copy to the original's lifetime.
    AAF::ControlPoint copy(cp);
    EXPECT_EQ(copy.GetValueSize(), 6u);
    EXPECT_NE(copy.GetValue(), cp.GetValue());
    EXPECT_EQ(0, std::memcmp(copy.GetValue(), longValue, 6));
    EXPECT_EQ(copy.GetTime(), (Rational{1, 3}));
}

TEST(Model, SourceCopiesShareTheMXFMetadata)
{
    // Declared outside the block because the deleter captures it by reference and runs as the
    // block ends.
    int deleted = 0;
    struct Metadata {};
    {
        AAF::Source a;
        // A stand-in metadata object: the handle's deleter counts.
        auto* object = reinterpret_cast<MXF::HeaderMetadata*>(new Metadata);
        // The object is never used as a HeaderMetadata. The deleter casts it back to its real type
        // first, since deleting through the wrong type would be undefined.
        a.SetMXFMetadata(MXFMetadataRef(object, [&deleted](MXF::HeaderMetadata* p) {
            delete reinterpret_cast<Metadata*>(p);
            ++deleted;
        }));
        a.SetName(u"A");
        {
            AAF::Source b(a);
            EXPECT_EQ(b.GetName(), u"A");
            EXPECT_EQ(b.GetMXFMetadata().get(), object);
            // One handle is in a and one in b. When b goes the count drops to one, so the deleter
            // must not have run yet at the check that follows.
            EXPECT_EQ(a.GetMXFMetadata().use_count(), 2);
        }
        EXPECT_EQ(deleted, 0);
    }
    EXPECT_EQ(deleted, 1);

    AAF::MasterMob mob;
    AAF::Source s;
    // s lives on the stack, so a MasterMob that owned its sources would delete memory that never
    // came from new.
    mob.AddSource(&s);  // listed, not owned
    mob.AddMediaPath(u"/a.wav");
    EXPECT_TRUE(mob.HasMediaPath(u"/a.wav"));
    EXPECT_EQ(mob.GetSources().size(), 1u);
}

// Adds only the inherited constructors, so the defaults and setters under test are those of
// AAFBase itself.
class TestBase : public AAF::AAFBase {
public:
    using AAF::AAFBase::AAFBase;
};

// Fails in two ways: Load returns a negative code, while RegisterSharedPlugins throws an int32_t.
// Callers have to turn both into a returned code.
class FailingLoader : public AAF::AAFLibraryLoader {
public:
    int32_t Load() override { return -5; }
    int32_t Unload() override { return 0; }
    int32_t RegisterSharedPlugins() override { throw static_cast<int32_t>(0x80120001); }
    bool IsLoaded() const override { return false; }
};

TEST(Model, AAFBaseFormatDefaultsAndSetters)
{
    TestBase base(u"/x.aaf");
    EXPECT_EQ(base.GetPath(), u"/x.aaf");
    EXPECT_DOUBLE_EQ(base.GetFrameRate(), 29.97002997002997);
    EXPECT_EQ(base.GetFrameRateRational(), (Rational{30000, 1001}));
    EXPECT_DOUBLE_EQ(base.GetAudioSampleRate(), 48000.0);
    EXPECT_EQ(base.GetFrameWidth(), 720u);
    EXPECT_EQ(base.GetFrameHeight(), 480u);
    EXPECT_EQ(base.GetPixelAspectRatio(), kPixelAspectDVNTSC);
    // The format getters already return usable defaults, but the flags stay false until a setter
    // accepts a value, which lets a caller tell a default from a chosen format.
    EXPECT_FALSE(base.IsFrameRateSet() || base.IsAudioSampleRateSet() || base.IsFrameSizeSet());
    EXPECT_EQ(base.GetFile(), nullptr);

    EXPECT_TRUE(base.SetFrameRate(25.0));
    EXPECT_EQ(base.GetFrameRateRational(), (Rational{25, 1}));
    EXPECT_TRUE(base.IsFrameRateSet());
    EXPECT_FALSE(base.SetFrameRate(-1.0));
    EXPECT_DOUBLE_EQ(base.GetFrameRate(), 25.0);
    EXPECT_TRUE(base.SetAudioSampleRate(Rational{44100, 1}));
    EXPECT_DOUBLE_EQ(base.GetAudioSampleRate(), 44100.0);
    EXPECT_FALSE(base.SetAudioSampleRate(Rational{44100, 0}));
    base.SetFrameSize(720, 576, kPixelAspectDVPAL);
    EXPECT_TRUE(base.IsFrameSizeSet());
    EXPECT_EQ(base.GetPixelAspectRatio(), kPixelAspectDVPAL);

    EXPECT_EQ(base.RegisterSDKPlugins(), 0);
    FailingLoader failing;
    // The loader is global and failing is a local, so it must be taken out again before this test
    // returns.
    AAF::SetAAFLibraryLoader(&failing);
    EXPECT_EQ(base.RegisterSDKPlugins(), static_cast<int32_t>(0x80120001));
    EXPECT_EQ(LoadAAFLibrary(), -5);
    // Passing null brings back the built-in loader. Loading and unloading through it afterwards
    // shows that the state follows the calls, and leaves the library unloaded.
    AAF::SetAAFLibraryLoader(nullptr);
    EXPECT_EQ(LoadAAFLibrary(), 0);
    EXPECT_TRUE(AAF::GetAAFLibraryLoader().IsLoaded());
    EXPECT_EQ(UnloadAAFLibrary(), 0);
    EXPECT_FALSE(AAF::GetAAFLibraryLoader().IsLoaded());
}

} // namespace

namespace {

TEST(Model, TrackReSortsAfterAStartChanged)
{
    AAF::Track track;
    auto* a = new AAF::Clip;
    a->SetStart(0);
    auto* b = new AAF::Clip;
    b->SetStart(10);
    track.AddItem(std::unique_ptr<AAF::TrackItem>(a));
    track.AddItem(std::unique_ptr<AAF::TrackItem>(b));
    // The track is not told about this change, so its list is out of order (20, 10) until the next
    // AddItem. That call has to sort the whole list: inserting c at 15 into the old order would
    // leave a in front of b.
    a->SetStart(20);  // moved after b while on the track
    auto* c = new AAF::Clip;
    c->SetStart(15);
    track.AddItem(std::unique_ptr<AAF::TrackItem>(c));
    EXPECT_EQ(track.GetItems(), (std::vector<AAF::TrackItem*>{b, c, a}));

    // Equal starts: a transition goes before the clips there, a clip after them.
    auto* t = new AAF::Transition;
    t->SetStart(15);
    track.AddItem(std::unique_ptr<AAF::TrackItem>(t));
    auto* d = new AAF::Clip;
    d->SetStart(15);
    track.AddItem(std::unique_ptr<AAF::TrackItem>(d));
    // Three items start at 15: t goes first as a transition, then c and d in the order they were
    // added. b at 10 and a at 20 stay at the ends.
    EXPECT_EQ(track.GetItems(), (std::vector<AAF::TrackItem*>{b, static_cast<AAF::TrackItem*>(t), c, d, a}));
}

} // namespace

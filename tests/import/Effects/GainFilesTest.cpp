// Clip gains of files written through the AAF layer, read by the reader and mapped into the
// clips' level keyframes: nested gain groups and an amplitude beside a gain curve multiply.
#include <filesystem>
#include <optional>

#include "Import/Effects/AudioEffectMapping.h"
#include "Model/TimeConversion.h"
#include "import/Effects/EffectsTestSupport.h"
#include "reader/ReaderFileBuilder.h"

using namespace Effects;
using namespace readertest;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kStart = -91445760000000000LL;
using Keyed = std::vector<std::pair<int64_t, std::string>>;
const aafUID_t kGainCurveID = {0x47C00F7D, 0xFB55, 0x11D3, {0x9F, 0xF7, 0x00, 0x04, 0xAC, 0x96, 0x9F, 0x50}};

// A gain parameter: a constant, or control points (time num/den, value num/den).
struct Gain {
    aafUID_t param = kAAFParameterDef_Amplitude;
    std::optional<aafRational_t> constant;
    std::vector<std::pair<aafRational_t, aafRational_t>> points;
};

class GainFiles : public EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        char templ[] = "/tmp/gain-files-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir, ec);
        EffectsTest::TearDown();
    }

    Ptr<IAAFParameterDef> ParamDef(FileBuilder& b, const aafUID_t& id)
    {
        Ptr<IAAFParameterDef> def;
        if (b.dict->LookupParameterDef(id, &def) >= 0)
            return def;
        Ptr<IAAFTypeDef> rational;
        EXPECT_EQ(b.dict->LookupTypeDef(kAAFTypeID_Rational, &rational), AAFRESULT_SUCCESS);
        def = b.Make<IAAFParameterDef>(kAAFClassID_ParameterDefinition);
        EXPECT_EQ(def->Initialize(id, u"Gain", u"Gain", rational.get()), AAFRESULT_SUCCESS);
        EXPECT_EQ(b.dict->RegisterParameterDef(def.get()), AAFRESULT_SUCCESS);
        return def;
    }

    // A Mono Audio Gain group over the input with the gain parameters.
    Ptr<IAAFSegment> GainGroup(FileBuilder& b, aafLength_t length, const Ptr<IAAFSegment>& input,
                               const std::vector<Gain>& gains)
    {
        auto group = b.Group(kAAFDataDef_Sound, length, {input}, kAAFOperationDef_MonoAudioGain);
        for (const Gain& g : gains) {
            Ptr<IAAFParameterDef> def = ParamDef(b, g.param);
            if (g.constant) {
                auto cv = b.Make<IAAFConstantValue>(kAAFClassID_ConstantValue);
                aafRational_t v = *g.constant;
                EXPECT_EQ(cv->Initialize(def.get(), sizeof v, &v), AAFRESULT_SUCCESS);
                EXPECT_EQ(group->AddParameter(cv.get()), AAFRESULT_SUCCESS);
                continue;
            }
            Ptr<IAAFInterpolationDef> linear;
            if (b.dict->LookupInterpolationDef(kAAFInterpolationDef_Linear, &linear) < 0) {
                linear = b.Make<IAAFInterpolationDef>(kAAFClassID_InterpolationDefinition);
                linear.As<IAAFDefObject>()->Initialize(kAAFInterpolationDef_Linear, u"Linear", u"Linear");
                EXPECT_EQ(b.dict->RegisterInterpolationDef(linear.get()), AAFRESULT_SUCCESS);
            }
            auto vv = b.Make<IAAFVaryingValue>(kAAFClassID_VaryingValue);
            EXPECT_EQ(vv->Initialize(def.get(), linear.get()), AAFRESULT_SUCCESS);
            for (auto [time, value] : g.points) {
                auto cp = b.Make<IAAFControlPoint>(kAAFClassID_ControlPoint);
                EXPECT_EQ(cp->Initialize(vv.get(), time, sizeof value, &value), AAFRESULT_SUCCESS);
                EXPECT_EQ(vv->AddControlPoint(cp.get()), AAFRESULT_SUCCESS);
            }
            EXPECT_EQ(group->AddParameter(vv.get()), AAFRESULT_SUCCESS);
        }
        return FileBuilder::Seg(group);
    }

    // One sound clip of 30 frames at 25/1 (from source frame 0) under the groups, outermost first;
    // its level keyframes as the import maps them.
    Keyed Levels(const std::vector<std::vector<Gain>>& groups)
    {
        const fs::path path = dir / "gains.aaf";
        fs::remove(path);
        {
            FileBuilder b(U16(path.string()));
            aafMobID_t file = b.FileMob(110, kAAFDataDef_Sound, u"/nonexistent/tone.wav");
            SlotSpec s;
            s.target = file;
            s.length = 100;
            aafMobID_t master = b.MasterMob(10, u"Tone", {s});
            Ptr<IAAFSegment> segment = FileBuilder::Seg(b.Clip(kAAFDataDef_Sound, 30, master));
            for (auto g = groups.rbegin(); g != groups.rend(); ++g)
                segment = GainGroup(b, 30, segment, *g);
            auto comp = b.Composition(1, u"Seq");
            b.AddSlot(comp.get(), 1, FileBuilder::Seg(b.Sequence(kAAFDataDef_Sound, {segment.As<IAAFComponent>()})));
            b.AddSlot(comp.get(), 2, FileBuilder::Seg(b.Timecode(1000, 0, 25)));
            EXPECT_EQ(b.header->AddMob(comp.get()), AAFRESULT_SUCCESS);
            b.Save();
        }
        LayerReader reader(path.string());
        EXPECT_TRUE(reader.Run());
        const std::vector<LayerOf> layers = Layers(reader);
        EXPECT_EQ(layers.size(), 1u);
        if (layers.size() != 1)
            return {};
        EXPECT_EQ(layers[0].layer->GetEffects().size(), groups.size());
        TessAAFImport::ApplyAudioClipEffects(*importer, *layers[0].layer, *layers[0].composition, 0);
        return Keys(layers[0].layer->GetLevelKeyframes());
    }

    fs::path dir;
};

const int64_t kFrame = UnitsToTicks(1, Rational{25, 1});

Gain GainConstant(int32_t num, int32_t den, const aafUID_t& param = kAAFParameterDef_Amplitude)
{
    Gain g;
    g.param = param;
    g.constant = aafRational_t{num, den};
    return g;
}

Gain GainCurve(std::vector<std::pair<aafRational_t, aafRational_t>> points, const aafUID_t& param = kAAFParameterDef_Amplitude)
{
    Gain g;
    g.param = param;
    g.points = std::move(points);
    return g;
}

} // namespace

TEST_F(GainFiles, NestedGainGroupsMultiply)
{
    // A flat outer automation around a clip gain of 1/1024 (-60 dB): silent at every point.
    EXPECT_EQ(Levels({{GainCurve({{{0, 1}, {1, 1}}, {{1, 1}, {1, 1}}})}, {GainConstant(1, 1024)}}),
              (Keyed{{kStart, "0.5"}, {kStart, "0.000488"}, {0, "0.000488"}, {30 * kFrame, "0.000488"}}));
    // An outer clip gain of 4 (+12 dB) around an inner curve that falls from 1 to 1/2.
    EXPECT_EQ(Levels({{GainConstant(4, 1)}, {GainCurve({{{0, 1}, {1, 1}}, {{1, 1}, {1, 2}}})}}),
              (Keyed{{kStart, "0.5"}, {kStart, "2.000000"}, {0, "2.000000"}, {30 * kFrame, "1.000000"}}));
    // Two curves at the union of their times: the inner one's single point is held over the clip.
    EXPECT_EQ(Levels({{GainCurve({{{0, 1}, {1, 1}}, {{1, 1}, {1, 2}}})}, {GainCurve({{{1, 2}, {2, 1}}})}}),
              (Keyed{{kStart, "0.5"}, {0, "1.000000"}, {15 * kFrame, "0.750000"}, {30 * kFrame, "0.500000"}}));
    EXPECT_EQ(Log(), "");
}

TEST_F(GainFiles, AmplitudeTimesGainCurve)
{
    // +12 dB of amplitude times a curve that dips to 1/1024 at the middle, by the 6 dB rule.
    EXPECT_EQ(Levels({{GainConstant(4, 1), GainCurve({{{0, 1}, {1, 1}}, {{1, 2}, {1, 1024}}, {{1, 1}, {1, 1}}}, kGainCurveID)}}),
              (Keyed{{kStart, "0.5"},
                     {kStart, "1.990536"},
                     {0, "1.990536"},
                     {15 * kFrame, "0.001991"},
                     {30 * kFrame, "1.990536"}}));
    EXPECT_EQ(Log(), "");
}

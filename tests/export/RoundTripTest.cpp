// Import, export (current and legacy form), import again: the second project equals the first
// on a normalised comparison, apart from the known differences listed below. The fixtures' media
// is mostly not on this machine, as offline media often is not: every media path must still come
// back as it was.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "Export/ExportRun.h"
#include "Core/ConversionLog.h"
#include "Core/ProgressReporter.h"
#include "Import/Run/ImportRun.h"
#include "export/ExportedFileChecks.h"
#include "export/LegacyTestSupport.h"
#include "export/ProjectBuilder.h"
#include "export/ProjectSummary.h"

namespace fs = std::filesystem;

namespace {

kvocore::UTF16String U16(const fs::path& p) { return kvocore::utility::UTF8ToUTF16(p.string()); }
const fs::path kModule = fs::path(TESS_SOURCE_DIR) / "Resources/module.so"; // the template beside it

// What a round trip does not keep: the fixtures it concerns (none: every fixture), the forms,
// what of the summary it leaves out, and why.
enum class Left {
    kClipTimes, kTransitions, kMarkersPastEnd, kInPoints, kOutPoints, kClipSources, kMediaDurations, kAudioTracks,
    kSpeeds, kEffects
};
struct KnownDifference {
    std::vector<std::string> fixtures;
    bool current;
    bool legacy;
    std::vector<Left> parts;
    const char* reason;
};
const KnownDifference kKnownDifferences[] = {
    {{"g_subclip_adjusted_clip.aaf"}, true, true, {Left::kClipSources},
     "the adjusted clip's flip is an effect (its own step): it comes back as a plain subclip of the same "
     "range, and the reader takes identical subclips as one"},
    {{}, false, true, {Left::kMarkersPastEnd}, "the legacy form drops markers at or past the end of their sequence"},
    {{"DR_Multichannel_5.1_single_source.aaf", "DR_Stereo_Clip_Positioning.aaf"}, true, true, {Left::kOutPoints},
     "an audio clip's source length is written as its timeline length: these files' combined clips play "
     "inputs shorter than the clip, which come back as long as the clip"},
    {{"DR_Multichannel_5.1_single_source.aaf", "DR_Stereo_Clip_Positioning.aaf"}, false, true,
     {Left::kMediaDurations},
     "the legacy form counts audio-only media in video frames (the export's frame rate), so their "
     "durations come back in whole frames"},
    {{"MC_Fades.aaf", "PT_Multichannel_5.1_multi_source.aaf"}, true, true, {Left::kMediaDurations},
     "media durations that are not a whole number of samples come back rounded to one"},
    {{"MC_Audio_Warp.aaf"}, true, true, {Left::kAudioTracks},
     "a clip that plays several channels of its media on a mono track is written as one sound slot per "
     "channel, which the import reads as tracks of their own"},
};

ExportTest::SummaryOptions OptionsFor(const std::string& fixture, bool legacy)
{
    ExportTest::SummaryOptions o;
    for (const KnownDifference& d : kKnownDifferences) {
        if (!(legacy ? d.legacy : d.current))
            continue;
        if (!d.fixtures.empty() && std::find(d.fixtures.begin(), d.fixtures.end(), fixture) == d.fixtures.end())
            continue;
        for (Left p : d.parts) {
            switch (p) {
            case Left::kClipTimes: o.clipTimes = false; break;
            case Left::kTransitions: o.transitions = false; break;
            case Left::kMarkersPastEnd: o.markersPastEnd = false; break;
            case Left::kInPoints: o.inPoints = false; break;
            case Left::kOutPoints: o.outPoints = false; break;
            case Left::kClipSources: o.clipSources = false; break;
            case Left::kMediaDurations: o.mediaDurations = false; break;
            case Left::kAudioTracks: o.audioTracks = false; break;
            case Left::kSpeeds: o.speeds = false; break;
            case Left::kEffects: o.effects = false; break;
            }
        }
    }
    return o;
}

std::vector<fs::path> Fixtures()
{
    std::vector<fs::path> out;
    for (const char* dir : {"aaf/real", "aaf/synthetic"}) {
        const fs::path d = fs::path(TESS_SHARED_FIXTURES) / dir;
        if (!fs::is_directory(d))
            continue;
        for (const auto& e : fs::directory_iterator(d))
            if (e.path().extension() == ".aaf")
                out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// What the legacy form writes in another shape with the same meaning, made alike in both
// summaries: a clip gain is always a curve there, so a constant one comes back as keyframes of one
// value; and the import reads every Avid picture-in-picture as a crop too, one of no edges when
// the clip had only position or scale.
std::vector<std::string> LegacyAlike(const std::vector<std::string>& lines)
{
    static const std::regex kHeld(R"(^(\s+\d+ (\S+))( \S+:\2)+$)");
    static const char* kNoCrop[] = {"        0 0.000", "        1 0.000", "        2 0.000", "        3 0.000",
                                    "        4 false"};
    std::vector<std::string> out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] == "      component 'ZJ.QRVX ZJCrop'" && i + 5 < lines.size() &&
            std::equal(std::begin(kNoCrop), std::end(kNoCrop), lines.begin() + long(i) + 1)) {
            i += 5;
            continue;
        }
        std::smatch m;
        out.push_back(std::regex_match(lines[i], m, kHeld) ? m[1].str() + " *:" + m[2].str() : lines[i]);
    }
    return out;
}

std::string Lines(const std::vector<std::string>& lines)
{
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

} // namespace

// One case per fixture file, so a failure names the file and ctest runs them side by side.
class RoundTripFixture : public ::testing::TestWithParam<fs::path> {};

TEST_P(RoundTripFixture, ComesBackTheSame)
{
    const fs::path aaf = GetParam();
    const fs::path dir = fs::temp_directory_path() /
                         ("export_roundtrip_" + std::to_string(getpid()) + "_" + aaf.stem().string());
    fs::create_directories(dir);
    struct Cleanup {
        fs::path dir;
        ~Cleanup()
        {
            TessAAF::ClearConversionLog();
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup{dir};
    {
        const fs::path first = dir / "first.xml";
        TessAAF::ClearConversionLog();
        ASSERT_EQ(TessAAFImport::RunImport(U16(aaf), U16(first), U16(kModule), nullptr), 0);
        for (bool legacy : {false, true}) {
            SCOPED_TRACE(legacy ? "legacy" : "current");
            const fs::path exported = dir / (legacy ? "legacy.aaf" : "current.aaf");
            const fs::path second = dir / (legacy ? "legacy.xml" : "current.xml");
            ExportSettings settings;
            settings.SetLegacyFormat(legacy);
            ASSERT_TRUE(TessAAFExport::ExportAAFToFile(U16(first), U16(exported), &settings, nullptr));
            const auto problems = ExportTest::ExportedFileProblems(exported.string());
            EXPECT_TRUE(problems.empty()) << problems.front();
            ASSERT_EQ(TessAAFImport::RunImport(U16(exported), U16(second), U16(kModule), nullptr), 0);
            auto options = OptionsFor(aaf.filename().string(), legacy);
            // The legacy form places nested sequences as their contents (checked by the legacy
            // track tests); once placed, a second legacy round trip keeps them.
            if (legacy)
                options.sequencesByName = ExportTest::NestingSequences(first);
            if (!legacy) {
                EXPECT_EQ(Lines(ExportTest::SummariseProject(second, options)),
                          Lines(ExportTest::SummariseProject(first, options)));
                continue;
            }
            EXPECT_EQ(Lines(LegacyAlike(ExportTest::SummariseProject(second, options))),
                      Lines(LegacyAlike(ExportTest::SummariseProject(first, options))));
            const fs::path again = dir / "legacy_again.aaf";
            const fs::path third = dir / "legacy_again.xml";
            ASSERT_TRUE(TessAAFExport::ExportAAFToFile(U16(second), U16(again), &settings, nullptr));
            ASSERT_EQ(TessAAFImport::RunImport(U16(again), U16(third), U16(kModule), nullptr), 0);
            options.sequencesByName.clear();
            EXPECT_EQ(Lines(ExportTest::SummariseProject(third, options)),
                      Lines(ExportTest::SummariseProject(second, options)));
        }
    }
}

std::string FixtureName(const ::testing::TestParamInfo<fs::path>& info)
{
    std::string name = info.param.stem().string();
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RoundTripFixture, ::testing::ValuesIn(Fixtures()), FixtureName);
// Without the shared fixtures there is nothing to instantiate.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RoundTripFixture);

// The bundled example's media is not on this machine: the reader looks for each file down the
// source chain, where every file of a master clip must keep its own path (its video and its left
// and right audio files), so that its tracks and clips come back as they were.
TEST(RoundTrip, MissingMediaKeepsEachFilesPath)
{
    const fs::path example = fs::path(TESS_BIN_DIR) / "../example/example.aaf";
    if (!fs::exists(example))
        GTEST_SKIP() << "the example is not built";
    const fs::path dir = fs::temp_directory_path() / ("export_missing_" + std::to_string(getpid()));
    fs::create_directories(dir);
    auto paths = [](const fs::path& project) {
        std::stringstream text;
        text << std::ifstream(project).rdbuf();
        const std::string xml = text.str();
        static const std::regex kPath("<FilePath>([^<]+)</FilePath>");
        std::vector<std::string> out;
        for (std::sregex_iterator it(xml.begin(), xml.end(), kPath), end; it != end; ++it)
            out.push_back((*it)[1]);
        std::sort(out.begin(), out.end());
        return out;
    };
    const fs::path first = dir / "first.xml";
    TessAAF::ClearConversionLog();
    ASSERT_EQ(TessAAFImport::RunImport(U16(example), U16(first), U16(kModule), nullptr), 0);
    ASSERT_FALSE(fs::exists(paths(first).front())) << "the example's media is expected to be missing";
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "current");
        const fs::path exported = dir / "again.aaf";
        const fs::path second = dir / "again.xml";
        ExportSettings settings;
        settings.SetLegacyFormat(legacy);
        ASSERT_TRUE(TessAAFExport::ExportAAFToFile(U16(first), U16(exported), &settings, nullptr));
        ASSERT_EQ(TessAAFImport::RunImport(U16(exported), U16(second), U16(kModule), nullptr), 0);
        EXPECT_EQ(Lines(paths(second)), Lines(paths(first)));
        const auto options = OptionsFor(example.filename().string(), legacy);
        EXPECT_EQ(Lines(ExportTest::SummariseProject(second, options)),
                  Lines(ExportTest::SummariseProject(first, options)));
    }
    TessAAF::ClearConversionLog();
    fs::remove_all(dir);
}

// A hand-made project through the legacy form: keyed position, scale and crop in one Avid
// picture-in-picture, a speed, a frame hold and a keyed clip gain come back as they were. The
// project has the shape the import gives (default components, track names).
TEST(RoundTrip, LegacyEffectsOfAHandMadeProject)
{
    using namespace ExportTest;
    constexpr int64_t F = kFrame2997;
    ProjectBuilder b;
    ProjectBuilder::MasterClip m;
    m.name = "Shot";
    m.media.audioChannelType = 0;
    const std::string shot = b.AddMasterClip(m);
    const auto item = [&](int64_t start, int64_t end, int64_t in, int64_t out) {
        ProjectBuilder::Item i;
        i.masterClip = shot;
        i.start = start;
        i.end = end;
        i.in = in;
        i.out = out;
        return i;
    };
    const auto opacity = [&] { return VideoFilter(b, "ZJ.QRVX Opacity", {Param(b, "100.0")}); };
    ProjectBuilder::Item a = item(0, 100 * F, 10 * F, 110 * F);
    a.components = VideoChain(
        b, {opacity(),
            Motion(b, Param(b, "0.25:0.5", {{10 * F, "0.25:0.5"}, {110 * F, "0.75:0.4"}}), Param(b, "50.0"),
                   Param(b, "50.0")),
            VideoFilter(b, "ZJ.QRVX ZJCrop",
                        {Param(b, "0.0"), Param(b, "10.0"), Param(b, "20.0"), Param(b, "0.0"), Param(b, "false")})});
    ProjectBuilder::Item fast = item(100 * F, 150 * F, 0, 100 * F);
    fast.speed = 2.0f;
    fast.components = VideoChain(b, {opacity(), Motion(b, {})});
    ProjectBuilder::Item held = item(150 * F, 200 * F, 0, 50 * F);
    held.frameHold = 1;
    held.components = VideoChain(b, {opacity(), Motion(b, {})});
    ProjectBuilder::Item sound = item(0, 100 * F, 0, 100 * F);
    sound.channels = {0};
    sound.components = AudioChain(
        b, {AudioFilter(b, "Internal Volume Mono", {Param(b, "false"), Param(b, "0.5", {{0, "0.5"}, {50 * F, "1.0"}})})});
    ProjectBuilder::Sequence s;
    s.name = "Effects";
    s.video.push_back({{a, fast, held}, "Video 1"});
    s.audio.push_back({{sound}, "Audio 1"});
    b.AddSequence(s);
    // Opacity is written as an Avid superimpose, constant and keyed.
    ProjectBuilder::Item faded = item(0, 100 * F, 0, 100 * F);
    faded.components = VideoChain(b, {VideoFilter(b, "ZJ.QRVX Opacity", {Param(b, "40.0")}), Motion(b, {})});
    ProjectBuilder::Item fading = item(100 * F, 200 * F, 100 * F, 200 * F);
    fading.components = VideoChain(
        b, {VideoFilter(b, "ZJ.QRVX Opacity", {Param(b, "100.0", {{100 * F, "100.0"}, {150 * F, "20.0"}, {200 * F, "60.0"}})}),
            Motion(b, {})});
    ProjectBuilder::Sequence superimposed;
    superimposed.name = "Superimposed";
    superimposed.video.push_back({{faded, fading}, "Video 1"});
    b.AddSequence(superimposed);

    const fs::path dir = fs::temp_directory_path() / ("export_legacy_effects_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path first = dir / "first.xml", exported = dir / "legacy.aaf", second = dir / "second.xml";
    std::ofstream(first) << b.Xml();
    ExportSettings settings;
    settings.SetLegacyFormat(true);
    TessAAF::ClearConversionLog();
    ASSERT_TRUE(TessAAFExport::ExportAAFToFile(U16(first), U16(exported), &settings, nullptr));
    // Every Avid parameter was written with its type.
    EXPECT_EQ(kvocore::utility::UTF16ToUTF8(TessAAF::ConversionLog()).find("Cannot export parameter"),
              std::string::npos) << kvocore::utility::UTF16ToUTF8(TessAAF::ConversionLog());
    const auto problems = ExportTest::ExportedFileProblems(exported.string());
    EXPECT_TRUE(problems.empty()) << problems.front();
    TessAAF::ClearConversionLog();
    ASSERT_EQ(TessAAFImport::RunImport(U16(exported), U16(second), U16(kModule), nullptr), 0);
    EXPECT_EQ(kvocore::utility::UTF16ToUTF8(TessAAF::ConversionLog()).find("Superimpose_2"), std::string::npos)
        << kvocore::utility::UTF16ToUTF8(TessAAF::ConversionLog());
    // What the import adds of its own: the sequence's master clip and the track's mixer values.
    const auto summary = [](const fs::path& project) {
        ExportTest::SummaryOptions options;
        options.mediaDurations = false; // the media is not on this machine
        std::vector<std::string> lines;
        for (const std::string& line : LegacyAlike(ExportTest::SummariseProject(project, options)))
            if (line.rfind("master 'Effects'", 0) != 0 && line.rfind("master 'Superimposed'", 0) != 0 &&
                line != "      volume 1.000" && line != "      pan 0.500")
                lines.push_back(line);
        return Lines(lines);
    };
    EXPECT_EQ(summary(second), summary(first));
    TessAAF::ClearConversionLog();
    fs::remove_all(dir);
}

namespace {

using PB = ExportTest::ProjectBuilder;

PB::Param P(const std::string& value, std::vector<std::pair<int64_t, std::string>> keyframes = {})
{
    return PB::Param{value, std::move(keyframes)};
}

// A hand-made project with an effect of every kind the export writes: keyed motion, crop, corner
// pin and opacity; a dissolve, wipes of every direction class and barn doors; speed 2, reverse and
// the three frame holds; keyed clip gain, track volume and pan.
std::string EffectsProject(const fs::path& media)
{
    constexpr int64_t F = ExportTest::kFrame25;
    PB b(F);
    PB::MasterClip m;
    m.name = "Shot";
    m.media.path = media.string();
    m.media.frameTicks = F;
    m.media.duration = 2000 * F;
    m.media.audioChannelType = 0;
    const std::string shot = b.AddMasterClip(m);
    auto clip = [&](int64_t start, int64_t end, int64_t in) {
        PB::Item item;
        item.masterClip = shot;
        item.start = start * F;
        item.end = end * F;
        item.in = in * F;
        item.out = (in + end - start) * F;
        return item;
    };
    auto join = [&](PB::Item& a, PB::Item& next, const char* match, int direction, bool reverse) {
        PB::Transition t;
        t.matchName = match;
        t.direction = direction;
        t.reverse = reverse;
        t.start = next.start - 10 * F;
        t.end = next.start + 10 * F;
        a.tail = next.head = b.AddTransition(t);
    };

    // Track 1: components, joined by a dissolve, a wipe and barn doors.
    std::vector<PB::Item> v1 = {clip(0, 100, 100), clip(100, 200, 300), clip(200, 300, 500), clip(300, 400, 700)};
    v1[0].chain = {{"ZJ.QRVX Motion",
                         {P("0.5:0.5", {{100 * F, "0.25:0.75"}, {150 * F, "0.75:0.25"}}),
                          P("100", {{100 * F, "50"}, {180 * F, "150"}}), P("100"), P("true"),
                          P("0", {{110 * F, "0"}, {190 * F, "90"}})}}};
    v1[1].chain = {{"ZJ.QRVX ZJCrop", {P("10"), P("20", {{300 * F, "0"}, {350 * F, "40"}}), P("30"), P("40"), P("false")}},
                        {"ZJ.QRVX Opacity", {P("100", {{310 * F, "100"}, {390 * F, "25"}})}}};
    v1[2].chain = {{"ZJ.QRVX Corner Pin", {P("0.1:0.2"), P("0.9:0.1", {{500 * F, "1:0"}, {560 * F, "0.8:0.2"}}),
                                                 P("0:1"), P("0.75:0.75")}},
                        {"VQ.QRVX Vertical Flip", {}},
                        {"ZJ.QRVX Opacity", {P("60")}}};
    v1[3].chain = {{"ZJ.QRVX Motion", {P("0.6:0.4"), P("100"), P("80"), P("false"), P("45")}}};
    join(v1[0], v1[1], "QRVX Cross Dissolve", 0, false);
    join(v1[1], v1[2], "QRVX Wipe", 8, true);
    join(v1[2], v1[3], "QRVX Barn Doors", 10, false);

    // Track 2: wipes of the other directions.
    std::vector<PB::Item> v2;
    for (int i = 0; i < 7; ++i)
        v2.push_back(clip(i * 100, i * 100 + 100, 900 + i * 150));
    join(v2[0], v2[1], "QRVX Wipe", 1, false);
    join(v2[1], v2[2], "QRVX Wipe", 16, false);
    join(v2[2], v2[3], "QRVX Wipe", 128, true);
    join(v2[3], v2[4], "QRVX Barn Doors", 5, true);
    join(v2[4], v2[5], "QRVX Wipe", 2, false);
    join(v2[5], v2[6], "QRVX Wipe", 64, true);

    // Track 3: speeds and frame holds.
    // (Holds of clips that start at their media's first frame, as the import writes them: any other
    // held frame comes back as a hold at a marker.)
    std::vector<PB::Item> v3 = {clip(0, 50, 100), clip(50, 150, 300), clip(150, 200, 0), clip(200, 250, 0),
                                clip(250, 300, 0)};
    v3[0].out = 200 * F;
    v3[0].speed = 2.0f;
    v3[1].backwards = true;
    v3[2].frameHold = 1;
    v3[3].frameHold = 2;
    v3[4].frameHold = 3;
    v3[4].clipMarkers = {{"0", 720 * F}};

    PB::Track a1;
    a1.items = {clip(0, 100, 100), clip(100, 200, 300)};
    a1.items[0].chain = {{"Internal Volume Mono", {P("false"), P("0.5", {{100 * F, "0.5"}, {150 * F, "0.1"}, {199 * F, "1.0"}})}}};
    a1.items[1].chain = {{"Internal Volume Mono", {P("false"), P("0.25")}}};
    a1.volume = {P("1.0", {{0, "0.5"}, {150 * F, "1.5"}, {200 * F, "0.25"}})};
    a1.pan = {P("0.25")};

    PB::Sequence s;
    s.name = "Effects";
    s.frameTicks = F;
    s.video = {PB::Track{}, PB::Track{}, PB::Track{}};
    s.video[0].items = v1;
    s.video[1].items = v2;
    s.video[2].items = v3;
    s.audio = {a1};
    b.AddSequence(s);
    return b.Xml();
}

} // namespace

// Effects of every kind come back the same from import, export and import again: kinds, values
// and keyframes, at three decimals, keyframe times within the clip.
TEST(RoundTrip, EffectsOfAHandMadeProject)
{
    const fs::path dir = fs::temp_directory_path() / ("export_effects_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path media = dir / "shot.mov";
    std::ofstream(media).put('\0');
    const fs::path made = dir / "made.xml";
    std::ofstream(made) << EffectsProject(media);

    ExportSettings settings;
    TessAAF::ClearConversionLog();
    ASSERT_TRUE(TessAAFExport::ExportAAFToFile(U16(made), U16(dir / "first.aaf"), &settings, nullptr));
    const std::string firstLog = kvocore::utility::UTF16ToUTF8(TessAAF::ConversionLog());
    const fs::path first = dir / "first.xml";
    ASSERT_EQ(TessAAFImport::RunImport(U16(dir / "first.aaf"), U16(first), U16(kModule), nullptr), 0);
    ASSERT_TRUE(TessAAFExport::ExportAAFToFile(U16(first), U16(dir / "second.aaf"), &settings, nullptr));
    const fs::path second = dir / "second.xml";
    ASSERT_EQ(TessAAFImport::RunImport(U16(dir / "second.aaf"), U16(second), U16(kModule), nullptr), 0);

    const std::string summary = Lines(ExportTest::SummariseProject(first, {}));
    EXPECT_EQ(Lines(ExportTest::SummariseProject(second, {})), summary);
    // What the hand-made project said reached the first import.
    for (const char* expected :
         {"transition 'QRVX Cross Dissolve'", "transition 'QRVX Wipe'", "transition 'QRVX Barn Doors'", " speed 2.000",
          "transition 'QRVX Wipe' 4978713600000-5181926400000 direction 8 reversed",
          "transition 'QRVX Barn Doors' 3962649600000-4165862400000 direction 5 reversed", " backwards", " hold 1", " hold 2", " hold 3", "component 'ZJ.QRVX ZJCrop'", "component 'ZJ.QRVX Corner Pin'",
          "component 'VQ.QRVX Vertical Flip'", "        0 60.000", "pan 0.500 *:0.250", "volume 1.000 0:0.500 1524096000000:1.500 2032128000000:0.250",
          "        1 0.500 1016064000000:0.500 1524096000000:0.100 2021967360000:1.000"})
        EXPECT_NE(summary.find(expected), std::string::npos) << expected << "\n" << summary;
    // Nothing was dropped; the two directions without a SMPTE wipe of their own were reported.
    EXPECT_EQ(firstLog.find("Cannot export"), std::string::npos) << firstLog;
    EXPECT_NE(firstLog.find("\"Right\" direction"), std::string::npos) << firstLog;
    EXPECT_NE(firstLog.find("\"Bottom Left\" direction"), std::string::npos) << firstLog;
    TessAAF::ClearConversionLog();
    fs::remove_all(dir);
}

// Sped-up clips joined by transitions come back with their in and out points: the time warp's
// media range is pulled back and extended at the clip's speed, and the import reads it back so.
TEST(RoundTrip, SpedUpClipsUnderTransitionsKeepTheirMediaRange)
{
    constexpr int64_t F = ExportTest::kFrame25;
    const fs::path dir = fs::temp_directory_path() / ("export_sped_" + std::to_string(getpid()));
    fs::create_directories(dir);
    PB b(F);
    PB::MasterClip m;
    m.name = "Shot";
    m.media.path = (dir / "shot.mov").string();
    std::ofstream(m.media.path).put('\0');
    m.media.frameTicks = F;
    m.media.duration = 2000 * F;
    m.media.audioChannelType = 0;
    const std::string shot = b.AddMasterClip(m);
    const auto clip = [&](int64_t start, int64_t end, int64_t in, float speed) {
        PB::Item item;
        item.masterClip = shot;
        item.start = start * F;
        item.end = end * F;
        item.in = in * F;
        item.out = in * F + static_cast<int64_t>(double(end - start) * speed) * F;
        item.speed = speed;
        return item;
    };
    std::vector<PB::Item> items = {clip(0, 100, 100, 2.0f), clip(100, 200, 500, 2.0f), clip(200, 300, 900, 1.0f),
                                   clip(300, 400, 1200, 2.0f)};
    const char* kinds[] = {"QRVX Cross Dissolve", "QRVX Wipe", "QRVX Cross Dissolve"};
    for (size_t i = 0; i + 1 < items.size(); ++i) {
        PB::Transition t;
        t.matchName = kinds[i];
        t.direction = i == 1 ? 8 : 0;
        t.start = items[i + 1].start - 10 * F;
        t.end = items[i + 1].start + 14 * F;
        items[i].tail = items[i + 1].head = b.AddTransition(t);
    }
    PB::Sequence s;
    s.name = "Sped";
    s.frameTicks = F;
    s.video = {PB::Track{}};
    s.video[0].items = items;
    b.AddSequence(s);
    const fs::path made = dir / "made.xml";
    std::ofstream(made) << b.Xml();

    const auto clipLines = [](const fs::path& project) {
        ExportTest::SummaryOptions options;
        options.mediaDurations = false;
        std::string out;
        for (const std::string& line : ExportTest::SummariseProject(project, options))
            if (line.rfind("    clip ", 0) == 0 || line.rfind("    transition ", 0) == 0)
                out += line + "\n";
        return out;
    };
    const std::string expected = clipLines(made);
    ASSERT_NE(expected.find(" speed 2.000"), std::string::npos) << expected;
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "current");
        ExportSettings settings;
        settings.SetLegacyFormat(legacy);
        const fs::path exported = dir / "sped.aaf", again = dir / "again.xml";
        ASSERT_TRUE(TessAAFExport::ExportAAFToFile(U16(made), U16(exported), &settings, nullptr));
        ASSERT_EQ(TessAAFImport::RunImport(U16(exported), U16(again), U16(kModule), nullptr), 0);
        EXPECT_EQ(clipLines(again), expected);
    }
    TessAAF::ClearConversionLog();
    fs::remove_all(dir);
}

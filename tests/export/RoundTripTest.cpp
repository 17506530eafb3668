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
enum class Part {
    kClipTimes, kTransitions, kMarkersPastEnd, kInPoints, kOutPoints, kClipSources, kMediaDurations, kAudioTracks,
    kSpeeds, kEffects
};
struct KnownDifference {
    std::vector<std::string> fixtures;
    bool current;
    bool legacy;
    std::vector<Part> parts;
    const char* reason;
};
const KnownDifference kKnownDifferences[] = {
    {{"g_subclip_adjusted_clip.aaf"}, true, true, {Part::kClipSources},
     "the adjusted clip's flip is an effect (its own step): it comes back as a plain subclip of the same "
     "range, and the reader takes identical subclips as one"},
    {{}, false, true, {Part::kMarkersPastEnd}, "the legacy form drops markers at or past the end of their sequence"},
    {{"DR_Multichannel_5.1_single_source.aaf", "DR_Stereo_Clip_Positioning.aaf"}, true, true, {Part::kOutPoints},
     "an audio clip's source length is written as its timeline length: these files' combined clips play "
     "inputs shorter than the clip, which come back as long as the clip"},
    {{"DR_Multichannel_5.1_single_source.aaf", "DR_Stereo_Clip_Positioning.aaf"}, false, true,
     {Part::kMediaDurations},
     "the legacy form counts audio-only media in video frames (the export's frame rate), so their "
     "durations come back in whole frames"},
    {{"MC_Fades.aaf", "PT_Multichannel_5.1_multi_source.aaf"}, true, true, {Part::kMediaDurations},
     "media durations that are not a whole number of samples come back rounded to one"},
    {{"MC_Audio_Warp.aaf"}, true, true, {Part::kAudioTracks},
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
        for (Part p : d.parts) {
            switch (p) {
            case Part::kClipTimes: o.clipTimes = false; break;
            case Part::kTransitions: o.transitions = false; break;
            case Part::kMarkersPastEnd: o.markersPastEnd = false; break;
            case Part::kInPoints: o.inPoints = false; break;
            case Part::kOutPoints: o.outPoints = false; break;
            case Part::kClipSources: o.clipSources = false; break;
            case Part::kMediaDurations: o.mediaDurations = false; break;
            case Part::kAudioTracks: o.audioTracks = false; break;
            case Part::kSpeeds: o.speeds = false; break;
            case Part::kEffects: o.effects = false; break;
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

TEST(RoundTrip, EveryFixtureComesBackTheSame)
{
    auto fixtures = Fixtures();
    if (getenv("ONLY")) fixtures.erase(std::remove_if(fixtures.begin(), fixtures.end(), [](auto& f){return f.filename()!=getenv("ONLY");}), fixtures.end());
    if (fixtures.empty())
        GTEST_SKIP() << "no shared fixtures";
    const fs::path dir = fs::temp_directory_path() / ("export_roundtrip_" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const fs::path& aaf : fixtures) {
        SCOPED_TRACE(aaf.filename().string());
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
    TessAAF::ClearConversionLog();
    if (!getenv("KEEP")) fs::remove_all(dir);
}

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
    // Opacity is written as an Avid superimpose, which the import does not read: only the file is
    // checked for it.
    ProjectBuilder::Item faded = item(0, 100 * F, 0, 100 * F);
    faded.components = VideoChain(b, {VideoFilter(b, "ZJ.QRVX Opacity", {Param(b, "40.0")}), Motion(b, {})});
    ProjectBuilder::Sequence superimposed;
    superimposed.name = "Superimposed";
    superimposed.video.push_back({{faded}, "Video 1"});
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
              std::string::npos);
    const auto problems = ExportTest::ExportedFileProblems(exported.string());
    EXPECT_TRUE(problems.empty()) << problems.front();
    TessAAF::ClearConversionLog();
    ASSERT_EQ(TessAAFImport::RunImport(U16(exported), U16(second), U16(kModule), nullptr), 0);
    EXPECT_NE(kvocore::utility::UTF16ToUTF8(TessAAF::ConversionLog()).find("Cannot import video effect \"Superimpose_2\""),
              std::string::npos);
    // What the import adds of its own: the sequence's master clip and the track's mixer values.
    const auto summary = [](const fs::path& project) {
        ExportTest::SummaryOptions options;
        options.mediaDurations = false; // the media is not on this machine
        options.sequencesByName = {"Superimposed"};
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

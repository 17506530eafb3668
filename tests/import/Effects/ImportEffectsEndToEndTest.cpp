// tessaron-host import of real files: the gains reach the clips' volume "Level" parameters and the
// speed control the video clip's playback speed in the written project.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

const fs::path kReal = fs::path(TESS_SHARED_FIXTURES) / "aaf" / "real";
const fs::path kSynthetic = fs::path(TESS_SHARED_FIXTURES) / "aaf" / "synthetic";

using Keys = std::vector<std::pair<std::string, std::string>>;

struct Imported {
    int status = -1;
    std::string xml;
    std::string log;
};

class ImportEffectsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::is_directory(kReal))
            GTEST_SKIP() << "the shared fixtures are absent";
        char templ[] = "/tmp/effects-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
    }
    void TearDown() override
    {
        std::error_code ec;
        if (!dir.empty())
            fs::remove_all(dir, ec);
    }

    static std::string Read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    Imported Import(const std::string& name, const fs::path& folder = kReal)
    {
        const fs::path out = dir / (name + ".xml"), log = dir / (name + ".log"), temp = dir / "tmp";
        fs::create_directories(temp);
        const std::string cmd = "'" + (fs::path(TESS_BIN_DIR) / "tessaron-host").string() + "' import --no --quiet --temp-dir '" +
                                temp.string() + "' '" + (folder / (name + ".aaf")).string() + "' '" + out.string() + "' >'" +
                                log.string() + "' 2>&1";
        const int raw = std::system(cmd.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Read(out), Read(log)};
    }

    fs::path dir;
};

// (time, value) of every keyframe of every parameter with the name, in document order; a list
// without timed keyframes gives its start keyframe.
std::vector<Keys> ParamKeyframes(const std::string& xml, const std::string& name)
{
    std::vector<Keys> out;
    const std::string tag = "<Name>" + name + "</Name>";
    for (size_t at = xml.find(tag); at != std::string::npos; at = xml.find(tag, at + 1)) {
        const size_t open = xml.find("<Keyframes", at);
        const size_t close = xml.find("</StartKeyframe>", at);
        Keys keys;
        if (open < close && xml.compare(open, 12, "<Keyframes/>") != 0) {
            const size_t s = xml.find('>', open) + 1;
            std::stringstream text(xml.substr(s, xml.find("</Keyframes>", s) - s));
            std::string keyframe;
            while (std::getline(text, keyframe, ';')) {
                const size_t c1 = keyframe.find(','), c2 = keyframe.find(',', c1 + 1);
                keys.emplace_back(keyframe.substr(0, c1), keyframe.substr(c1 + 1, c2 - c1 - 1));
            }
        }
        if (keys.empty() && close != std::string::npos) {
            const size_t s = xml.find("<StartKeyframe>", at) + 15;
            const std::string keyframe = xml.substr(s, close - s);
            const size_t c1 = keyframe.find(','), c2 = keyframe.find(',', c1 + 1);
            keys.emplace_back(keyframe.substr(0, c1), keyframe.substr(c1 + 1, c2 - c1 - 1));
        }
        out.push_back(keys);
    }
    return out;
}

std::vector<Keys> LevelKeyframes(const std::string& xml)
{
    std::vector<Keys> levels = ParamKeyframes(xml, "Level");
    // The start keyframe of a level list without timed ones is its default.
    for (Keys& k : levels)
        if (k.size() == 1 && k[0] == std::pair<std::string, std::string>{"-91445760000000000", "0.5"})
            k.clear();
    return levels;
}

std::vector<std::string> Values(const std::string& xml, const std::string& element)
{
    std::vector<std::string> out;
    const std::string open = "<" + element + ">";
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1))
        out.push_back(xml.substr(at + open.size(), xml.find('<', at + open.size()) - at - open.size()));
    return out;
}

} // namespace

TEST_F(ImportEffectsEndToEnd, GainAutomationAndClipGain)
{
    const Imported mc = Import("MC_Audio_Levels");
    ASSERT_EQ(mc.status, 0) << mc.log;
    EXPECT_EQ(LevelKeyframes(mc.xml), (std::vector<Keys>{
                                          {{"254270016000", "0.500000"}, {"364453689600", "0.002466"}, {"500064364800", "0.500000"}},
                                          // Clip gain +3 dB times four points of automation.
                                          {{"-91445760000000000", "0.705435"},
                                           {"339026688000", "0.705435"},
                                           {"432259027200", "0.000022"},
                                           {"508540032000", "2.018210"},
                                           {"584821036800", "0.705435"}},
                                          {{"364453689600", "1.251991"}},
                                          {{"-91445760000000000", "0.629463"}},
                                          {{"-91445760000000000", "0.596550"}},
                                          {{"-91445760000000000", "0.997631"}},
                                      }));

    // The sequence's clips, after the master clips, play their media from frames 30, 40, 30, 30
    // (A3: a subclip whose slot holds its clip gain over the media from frame 30), 0 and 0.
    const std::vector<std::string> in = Values(mc.xml, "InPoint");
    ASSERT_GE(in.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(in.end() - 6, in.end()),
              (std::vector<std::string>{"254270016000", "339026688000", "254270016000", "254270016000", "0", "0"}));

    const Imported dr = Import("DR_Audio_Levels");
    ASSERT_EQ(dr.status, 0) << dr.log;
    const std::vector<Keys> levels = LevelKeyframes(dr.xml);
    ASSERT_EQ(levels.size(), 8u);
    // Flat automation times an inner clip gain of -99 dB: silent at every point; +6 dB the same.
    EXPECT_EQ(levels[0], (Keys{{"-91445760000000000", "0.000006"}, {"0", "0.000006"}, {"762048000000", "0.000006"}}));
    EXPECT_EQ(levels[1], (Keys{{"-91445760000000000", "0.997631"}, {"0", "0.997631"}, {"762048000000", "0.997631"}}));
    ASSERT_EQ(levels[2].size(), 42u);
    EXPECT_EQ(levels[2][19], (std::pair<std::string, std::string>{"328104000000", "1.581139"}));
    // The same 42 points times +3 dB.
    ASSERT_EQ(levels[3].size(), 43u);
    EXPECT_EQ(levels[3][20], (std::pair<std::string, std::string>{"328104000000", "2.233418"}));
    // The channel combiners of the second track are the clips' channels, not an effect.
    EXPECT_EQ(dr.log.find("Channel Combiner"), std::string::npos) << dr.log;

    const Imported pt = Import("PT_WAV_External");
    ASSERT_EQ(pt.status, 0) << pt.log;
    // The clip plays its media from second 1 to 2 (samples 44100 to 88200), and its automation
    // lies on those in and out points.
    EXPECT_EQ(LevelKeyframes(pt.xml), (std::vector<Keys>{{{"254016000000", "0.500000"}, {"508032000000", "0.500000"}}}));
    EXPECT_NE(pt.xml.find("<InPoint>254016000000</InPoint>\n      <OutPoint>508032000000</OutPoint>"), std::string::npos);
}

TEST_F(ImportEffectsEndToEnd, MotionControlSpeed)
{
    const Imported warp = Import("MC_Audio_Warp");
    ASSERT_EQ(warp.status, 0) << warp.log;
    size_t speeds = 0;
    for (size_t at = warp.xml.find("<PlaybackSpeed>1.200000</PlaybackSpeed>"); at != std::string::npos;
         at = warp.xml.find("<PlaybackSpeed>1.200000</PlaybackSpeed>", at + 1))
        ++speeds;
    EXPECT_EQ(speeds, 1u);
    EXPECT_NE(warp.log.find("Cannot import audio effect \"Audio Warp\" (Sequence: \"MC_Audio_Warp.Exporté.02\", Audio Track: 1, "
                            "Position: 0, Time: 00:00:00:00)"),
              std::string::npos);
}

TEST_F(ImportEffectsEndToEnd, SyntheticEffectsAndSpeeds)
{
    const Imported d = Import("d_effects_parameters", kSynthetic);
    ASSERT_EQ(d.status, 0) << d.log;
    const std::string start = "-91445760000000000";
    const std::string frame20 = "203212800000", frame100 = "1016064000000"; // at 25/1
    // V2: scale 1/2 over a position whose x varies (0 to 1/4) and whose y is -1/4, on a clip
    // from source frame 20 for 80 frames.
    EXPECT_EQ(ParamKeyframes(d.xml, "Position"),
              (std::vector<Keys>{{{start, "0.5:0.5"}},
                                 {{frame20, "0.500000:0.375000"}, {frame100, "0.625000:0.375000"}},
                                 {{start, "0.5:0.5"}}}));
    EXPECT_EQ(ParamKeyframes(d.xml, "Scale"), (std::vector<Keys>{{{start, "100.0"}}, {{start, "50.000000"}}, {{start, "100.0"}}}));
    // A1: a gain that dips to 1/2 at frame 30, then a constant 1/2.
    EXPECT_EQ(LevelKeyframes(d.xml), (std::vector<Keys>{{{"0", "0.500000"}, {"304819200000", "0.250000"}, {"609638400000", "0.500000"}},
                                                       {{start, "0.250000"}},
                                                       {}}));
    EXPECT_NE(d.log.find("Cannot import video effect \"VideoOpacity\" (Sequence: \"Effects D\", Video Track: 3, Position: 50, "
                         "Time: 00:00:02:00) because it is not supported. Effect was ignored."),
              std::string::npos);
    EXPECT_NE(d.log.find("Cannot import audio effect \"MonoAudioPan\" (Sequence: \"Effects D\", Audio Track: 2, Position: 0, "
                         "Time: 00:00:00:00) because it is not supported. Effect was ignored."),
              std::string::npos);

    // Ratios 1/2 and 2/1 play at den / num (the file's own note reads them the other way round).
    const Imported e = Import("e_speed_change", kSynthetic);
    ASSERT_EQ(e.status, 0) << e.log;
    std::vector<std::string> speeds = Values(e.xml, "PlaybackSpeed");
    std::sort(speeds.begin(), speeds.end());
    EXPECT_EQ(speeds, (std::vector<std::string>{"0.500000", "1.000000", "1.000000", "1.000000", "1.000000", "2.000000"}));
}

// The MXF look-ups and mxfinfo on files that ffmpeg wrote, checked against mediainfo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "Platform/kvoString.h"
#include "Writer/MXFLookups.h"

namespace {

namespace fs = std::filesystem;

// The directory comes from the build as a macro that holds a string.
std::string FixturePath(const char* name)
{
    return std::string(TESS_MXF_FIXTURES) + "/" + name;
}

// A macro because GTEST_SKIP returns from the function it stands in, which has to be the test
// itself. Inside a loop, the first missing file ends the whole test and the files after it are not
// checked.
#define REQUIRE_FIXTURE(name)                                                                  \
    if (!fs::exists(FixturePath(name)))                                                        \
        GTEST_SKIP() << "no ffmpeg fixture " << name << " (ffmpeg missing at build time)";

// Returns what the command wrote to standard output; standard error is captured only if the
// command redirects it. The shell parses the string, so callers put paths in single quotes. If the
// pipe cannot be opened the result is empty and status keeps the caller's value.
std::string RunCommand(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    // The element size is 1, so n counts bytes and a short last block is kept. The buffer has no
    // terminator, hence append with a length.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    // Waits for the command to end. The result is a wait status, not the plain exit code; 0 still
    // means success.
    const int rc = ::pclose(pipe);
    if (status)
        *status = rc;
    return out;
}

bool HaveMediainfo()
{
    return std::system("command -v mediainfo >/dev/null 2>&1") == 0;
}

// Lower case and without separators, the form that MediainfoPackageUIDs returns, so the two
// compare as strings. The buffer holds two digits and the terminator.
std::string Hex(const MXF::UMID& umid)
{
    std::string text;
    char buffer[3];
    for (uint8_t b : umid) {
        std::snprintf(buffer, sizeof buffer, "%02x", b);
        text += buffer;
    }
    return text;
}

// A failed open is recorded against the test but does not stop it; the caller still gets ref.
MXFMetadataRef Open(const char* name)
{
    MXFMetadataRef ref;
    EXPECT_TRUE(OpenMXFMetadata(kvocore::utility::UTF8ToUTF16(FixturePath(name)), ref)) << name;
    return ref;
}

// mxfinfo's "key: value" lines.
std::map<std::string, std::string> MxfInfo(const std::string& path)
{
    std::map<std::string, std::string> items;
    std::istringstream in(RunCommand(std::string(TESS_BIN_DIR) + "/mxfinfo '" + path + "'"));
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first ": ", so a value may contain another one. Lines without it are
        // skipped, and a repeated key keeps its last value.
        const size_t colon = line.find(": ");
        if (colon != std::string::npos)
            items[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return items;
}

// The package UIDs that mediainfo's detail listing gives, by package kind ("Material",
// "Source"), as 64 lower-case hex digits.
std::map<std::string, std::vector<std::string>> MediainfoPackageUIDs(const std::string& path)
{
    // Walks the listing as a small state machine: a package heading sets kind, a PackageUID line
    // arms inUID, the Fixed line gives the first half of the UID and the UUID line the second.
    std::map<std::string, std::vector<std::string>> uids;
    std::istringstream in(RunCommand("mediainfo --Details=1 '" + path + "'"));
    const std::regex heading(R"(^[0-9A-F]+ (Material|Source) Package\b)");
    const std::regex fixed(R"(^\s*[0-9A-F]+\s+Fixed:\s+([0-9A-F-]+))");
    const std::regex uuid(R"(^\s*[0-9A-F]+\s+UUID:\s+([0-9A-F-]+))");
    std::string kind, pending;
    bool inUID = false;
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, heading)) {
            kind = m[1];
            inUID = false;
        } else if (line.find(" PackageUID - ") != std::string::npos) {
            // A PackageUID line before any package heading is ignored. Clearing pending keeps the
            // half of an earlier UID out of this one.
            inUID = !kind.empty();
            pending.clear();
        } else if (inUID && std::regex_search(line, m, fixed)) {
            // Copies the text: m points into line, which the next getline overwrites.
            pending = m[1];
        } else if (inUID && std::regex_search(line, m, uuid)) {
            // Two halves of 32 digits each, once the dashes are gone.
            std::string hex = pending + std::string(m[1]);
            std::erase(hex, '-');
            for (char& c : hex)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            uids[kind].push_back(hex);
            // Disarmed, so that a UUID line of some later item is not taken for another package
            // UID.
            inUID = false;
        }
    }
    return uids;
}

// Splits at white space. Empty output gives an empty list, which the callers read as "no such
// stream".
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

struct PictureCase {
    const char* file;
    // Odd exactly for the 59.94 rows of this table; the test checks this link as well.
    int32_t formatCode;
    bool is5994;
    uint32_t storedW, storedH, sampledW, sampledH, displayW, displayH;
    uint32_t hSub, vSub;
    uint8_t frameLayout;
    int32_t line0, line1;
    int32_t aspectN, aspectD;
};
// With frame layout 1 the heights are those of one field: 288 stands for a frame of 576 lines. The
// last row has layout 0 and full frame heights, stored as 1088 lines of which 1080 are shown. The
// ratio 45/38 equals 720/608, the width over two fields of 304 lines.
constexpr PictureCase kPictures[] = {
    {"op1a_dv625_stereo.mxf", 2, false, 720, 288, 720, 288, 720, 288, 2, 2, 1, 23, 335, 4, 3},
    {"op1a_dv525_stereo.mxf", 1, true, 720, 240, 720, 240, 720, 240, 4, 1, 1, 20, 285, 4, 3},
    {"d10_imx50_625.mxf", 16, false, 720, 304, 720, 304, 720, 288, 2, 1, 1, 7, 320, 45, 38},
    {"atom_v_2398.mxf", 0, false, 1920, 1088, 1920, 1080, 1920, 1080, 2, 1, 0, 42, 0, 16, 9},
};

TEST(MXFFixtures, PictureInfoAndFormatCode)
{
    for (const PictureCase& c : kPictures) {
        SCOPED_TRACE(c.file);
        REQUIRE_FIXTURE(c.file);
        MXFMetadataRef ref = Open(c.file);
        MXFPictureInfo info;
        // Starts from the wrong answer, so a look-up that leaves the field alone fails the check
        // below.
        info.is5994 = !c.is5994; // set from the coding label, which every fixture has
        GetMXFPictureInfo(ref, info);
        EXPECT_EQ(GetMXFPictureFormatCode(ref), c.formatCode);
        EXPECT_EQ(info.is5994, c.is5994);
        EXPECT_EQ(GetMXFPictureFormatCode(ref) % 2 == 1, c.is5994);
        EXPECT_EQ(info.stored.width, c.storedW);
        EXPECT_EQ(info.stored.height, c.storedH);
        EXPECT_EQ(info.sampled.width, c.sampledW);
        EXPECT_EQ(info.sampled.height, c.sampledH);
        EXPECT_EQ(info.display.width, c.displayW);
        EXPECT_EQ(info.display.height, c.displayH);
        EXPECT_EQ(info.horizontalSubsampling, c.hSub);
        EXPECT_EQ(info.verticalSubsampling, c.vSub);
        EXPECT_FALSE(info.frameLayoutAbsent);
        EXPECT_EQ(info.frameLayout, c.frameLayout);
        EXPECT_EQ(info.videoLineMap[0], c.line0);
        EXPECT_EQ(info.videoLineMap[1], c.line1);
        EXPECT_EQ(info.aspectRatio, (Rational{c.aspectN, c.aspectD}));
        EXPECT_TRUE(info.pictureEssenceCoding.has_value());
    }
}

struct SoundCase {
    const char* file;
    // The edit rate of the sound track, in whose units duration counts. The OP1a and D-10 files
    // count frames, the atom files samples: 9600 at 48000 is 0.2 s, the same time as 5 frames at
    // 25.
    uint32_t rateN, rateD;
    int64_t duration;
    uint32_t channels, bits;
    // Empty where the look-up is expected to find no value.
    std::optional<uint32_t> blockAlign, averageBytesPerSecond;
};
// Block align is channels times bytes per sample, and the byte rate is 48000 times that: 2 x 2 = 4
// and 192000 for stereo, 2 and 96000 for mono.
const SoundCase kSounds[] = {
    {"op1a_dv625_stereo.mxf", 25, 1, 5, 2, 16, 4, 192000},
    {"op1a_dv525_stereo.mxf", 30000, 1001, 6, 2, 16, 4, 192000},
    {"d10_imx50_625.mxf", 25, 1, 5, 4, 16, std::nullopt, std::nullopt},
    {"atom_a1.mxf", 48000, 1, 9600, 1, 16, 2, 96000},
    {"atom_a2.mxf", 48000, 1, 9600, 1, 16, 2, 96000},
};

// ffmpeg writes no dial norm and no electro-spatial formulation, so the sound values are
// never complete: the result is false, the track's rate and duration are set anyway.
TEST(MXFFixtures, SoundInfoOfTheFirstSoundTrack)
{
    for (const SoundCase& c : kSounds) {
        SCOPED_TRACE(c.file);
        REQUIRE_FIXTURE(c.file);
        MXFMetadataRef ref = Open(c.file);
        MXFSoundInfo info;
        // A marker that none of the files has as its channel count; finding it afterwards shows
        // that the field was not written.
        info.channelCount = 77;
        // Sound tracks are counted from 1.
        EXPECT_FALSE(GetMXFSoundInfo(ref, 1, info));
        EXPECT_EQ(info.editRateNumerator, c.rateN);
        EXPECT_EQ(info.editRateDenominator, c.rateD);
        EXPECT_EQ(info.duration, c.duration);
        EXPECT_EQ(info.channelCount, 77u) << "incomplete values are not set";
        EXPECT_EQ(info.audioSamplingRate, (Rational{48000, 1}));
        EXPECT_EQ(info.blockAlign, c.blockAlign);
        EXPECT_EQ(info.averageBytesPerSecond, c.averageBytesPerSecond);
        // A fresh object, so values from the first look-up cannot hide a wrong answer here.
        MXFSoundInfo second;
        EXPECT_FALSE(GetMXFSoundInfo(ref, 2, second));
        EXPECT_EQ(second.editRateNumerator, 0u) << "there is no second sound track";
    }
}

TEST(MXFFixtures, PackageUIDsAgreeWithMediainfo)
{
    if (!HaveMediainfo())
        GTEST_SKIP() << "mediainfo missing";
    for (const char* file : {"op1a_dv625_stereo.mxf", "op1a_dv525_stereo.mxf", "d10_imx50_625.mxf",
                             "atom_v_2398.mxf", "atom_a1.mxf", "atom_a2.mxf"}) {
        SCOPED_TRACE(file);
        REQUIRE_FIXTURE(file);
        auto uids = MediainfoPackageUIDs(FixturePath(file));
        // These stop the test before at() or front() is used on something that is not there.
        ASSERT_EQ(uids.count("Material"), 1u);
        ASSERT_EQ(uids.at("Material").size(), 1u);
        ASSERT_EQ(uids.count("Source"), 1u);
        MXFMetadataRef ref = Open(file);
        MXF::UMID material{}, package{}, forced{};
        ASSERT_TRUE(GetMXFMaterialUMID(ref, material));
        EXPECT_EQ(Hex(material), uids.at("Material").front());
        // Matches atom_a1 and atom_a2 but not atom_v.
        const bool sound = std::string(file).starts_with("atom_a");
        // 0 asks for the picture track, 1 for the first sound track.
        const uint32_t track = sound ? 1 : 0;
        ASSERT_TRUE(GetMXFPackageUID(ref, track, false, package));
        // Only the first source package of the listing is compared.
        EXPECT_EQ(Hex(package), uids.at("Source").front());
        // Forced, the material package's sound track names the same file package here.
        EXPECT_EQ(GetMXFPackageUID(ref, 1, true, forced), !std::string(file).starts_with("atom_v"));
        if (sound) {
            EXPECT_EQ(forced, package);
            EXPECT_FALSE(GetMXFPackageUID(ref, 0, false, forced)) << "a sound file has no picture";
        }
        EXPECT_FALSE(GetMXFPackageUID(ref, 2, true, forced)) << "no second sound track";
    }
}

TEST(MXFFixtures, MxfinfoAgreesWithMediainfo)
{
    if (!HaveMediainfo())
        GTEST_SKIP() << "mediainfo missing";
    for (const char* file : {"op1a_dv625_stereo.mxf", "op1a_dv525_stereo.mxf", "d10_imx50_625.mxf",
                             "atom_v_2398.mxf", "atom_a1.mxf", "atom_a2.mxf"}) {
        SCOPED_TRACE(file);
        REQUIRE_FIXTURE(file);
        const std::string path = FixturePath(file);
        // Not const, because operator[] is used below: a missing key reads as an empty string and
        // shows up as a failed comparison.
        auto info = MxfInfo(path);
        auto uids = MediainfoPackageUIDs(path);
        EXPECT_EQ(info["material_package.uid"], uids["Material"].at(0));
        EXPECT_EQ(info["file_package.uid"], uids["Source"].at(0));

        // The material package's picture and sound tracks by kind.
        std::string pictureTrack, soundTrack;
        for (const auto& [key, value] : info) {
            if (key.starts_with("tracks.") && key.ends_with(".kind")) {
                // "tracks." has 7 characters and ".kind" 5, together 12: from "tracks.2.kind", 13
                // long, one character is left, "2". If several tracks share a kind, the last in
                // the map's order is kept.
                const std::string id = key.substr(7, key.size() - 12);
                if (value == "picture")
                    pictureTrack = id;
                else if (value == "sound")
                    soundTrack = id;
            }
        }
        const auto video = Words(RunCommand("mediainfo --Inform='Video;%Width% %Height% %FrameRate_Num% %FrameRate_Den% "
                                     "%FrameCount%' '" + path + "'"));
        if (!video.empty()) {
            // Five placeholders, five words. A value that mediainfo left blank would shift the
            // ones after it, so the count is checked before indexing.
            ASSERT_EQ(video.size(), 5u);
            ASSERT_FALSE(pictureTrack.empty());
            const std::string t = "tracks." + pictureTrack;
            EXPECT_EQ(info[t + ".edit_rate"], video[2] + "/" + video[3]);
            EXPECT_EQ(info[t + ".duration"], video[4]);
            EXPECT_EQ(info["picture.display_width"], video[0]);
            // Separate fields: the descriptor gives the height of one field.
            const int fields = info["picture.frame_layout"] == "1" ? 2 : 1;
            // 288 x 2 = 576 for a 625-line file; a progressive file is compared as it is.
            EXPECT_EQ(std::stoi(info["picture.display_height"]) * fields, std::stoi(video[1]));
        } else {
            // When mediainfo sees no video, mxfinfo must not list a picture track either; the
            // sound branch below mirrors this.
            EXPECT_TRUE(pictureTrack.empty());
        }
        const auto audio = Words(RunCommand("mediainfo --Inform='Audio;%Channels% %BitDepth% %SamplingRate% %FrameCount%' '" +
                                     path + "'"));
        if (!audio.empty()) {
            ASSERT_EQ(audio.size(), 4u);
            ASSERT_FALSE(soundTrack.empty());
            EXPECT_EQ(info["sound.1.channels"], audio[0]);
            EXPECT_EQ(info["sound.1.bits"], audio[1]);
            // mediainfo prints a whole number and mxfinfo a ratio, so 48000 is compared as
            // 48000/1.
            EXPECT_EQ(info["sound.1.sampling_rate"], audio[2] + "/1");
            EXPECT_EQ(info["sound.1.duration"], audio[3]);
            EXPECT_EQ(info["tracks." + soundTrack + ".duration"], audio[3]);
        } else {
            EXPECT_TRUE(soundTrack.empty());
        }
    }
}

TEST(MXFFixtures, EssenceBodyPositionStepsOverTheKAGFill)
{
    // ffmpeg's OP-Atom body partition pads its pack with fill up to the KAG; the essence
    // element follows, its length in a 9-byte BER field.
    for (const char* file : {"atom_a1.mxf", "atom_v_2398.mxf"}) {
        SCOPED_TRACE(file);
        REQUIRE_FIXTURE(file);
        int64_t length = -1;
        // The offset is that of the essence value, so its 16-byte key and 9-byte length lie in the
        // 25 bytes before it.
        const int64_t offset = GetMXFEssenceBodyPosition(kvocore::utility::UTF8ToUTF16(FixturePath(file)), length);
        // Must hold before the seek, which would otherwise go to a negative position.
        ASSERT_GT(offset, 25);
        std::ifstream in(FixturePath(file), std::ios::binary);
        in.seekg(offset - 25);
        uint8_t klv[25];
        in.read(reinterpret_cast<char*>(klv), sizeof klv);
        // A generic container essence element, not fill.
        const uint8_t element[12] = {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x02, 0x01, 0x01, 0x0D, 0x01, 0x03, 0x01};
        // Only the first 12 bytes are compared; the last four of the key tell elements apart and
        // differ between sound and picture.
        EXPECT_EQ(std::memcmp(klv, element, sizeof element), 0);
        // Eight length bytes follow, at indexes 17 to 24.
        EXPECT_EQ(klv[16], 0x88);
        // Folds the bytes in big-endian order: a tail of 4B 00 gives 0x4B x 256 = 19200.
        int64_t declared = 0;
        for (int i = 17; i < 25; ++i)
            declared = declared << 8 | klv[i];
        EXPECT_EQ(length, declared);
        // Only the sound file has a known size, 9600 samples of 2 bytes; for the picture file this
        // compares length with itself.
        EXPECT_EQ(length, std::string(file) == "atom_a1.mxf" ? 19200 : length);
    }
}

TEST(MXFFixtures, OpenHeaderWithoutFinalMetadataFailsCleanly)
{
    // Written to a pipe: the header partition stays open and incomplete, the closed footer
    // carries no metadata.
    REQUIRE_FIXTURE("piped_dv625.mxf");
    MXFMetadataRef ref;
    EXPECT_FALSE(OpenMXFMetadata(kvocore::utility::UTF8ToUTF16(FixturePath("piped_dv625.mxf")), ref));
    EXPECT_FALSE(ref);
    int status = 0;
    // The redirection brings the error message into out, where its lines are counted and its text
    // is searched.
    const std::string out = RunCommand(std::string(TESS_BIN_DIR) + "/mxfinfo '" + FixturePath("piped_dv625.mxf") + "' 2>&1",
                                &status);
    EXPECT_NE(status, 0);
    // One newline: the failure is reported in a single line with nothing else printed.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find("no closed partition"), std::string::npos) << out;
}

TEST(MXFFixtures, MxfinfoJsonHoldsTheSameItems)
{
    REQUIRE_FIXTURE("op1a_dv625_stereo.mxf");
    const std::string path = FixturePath("op1a_dv625_stereo.mxf");
    const std::string json = RunCommand(std::string(TESS_BIN_DIR) + "/mxfinfo --json '" + path + "'");
    auto info = MxfInfo(path);
    // Stops here on empty output, since front() needs at least one character.
    ASSERT_FALSE(json.empty());
    EXPECT_EQ(json.front(), '{');
    // The search strings take in braces and neighbouring keys, so these checks also fix the order
    // of the keys and the absence of spaces.
    EXPECT_NE(json.find("\"material_package\":{\"uid\":\"" + info["material_package.uid"] + "\""), std::string::npos)
        << json;
    EXPECT_NE(json.find("\"format_code\":2"), std::string::npos) << json;
    // Sound tracks are keyed by their number from 1, and 25/1 is the rate that kSounds gives for
    // this file.
    EXPECT_NE(json.find("\"sound\":{\"1\":{\"edit_rate\":\"25/1\""), std::string::npos) << json;
}

} // namespace

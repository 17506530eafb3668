// Embedded audio written by the writer and read back by our own reader: the essence it extracts
// is the source file, byte for byte, and the source it hands over has the file's channels and rate.
#include "writer/WriterTestSupport.h"

#include <fstream>

#include "Model/AudioHeaderCodec.h"

using namespace writertest;

namespace {

// The bytes run 5, 18, 31 and so on, modulo 256. As 13 is odd, all 256 values come up before the
// pattern repeats, so shifted or swapped bytes show in a comparison.
std::vector<uint8_t> Samples(uint32_t bytes)
{
    std::vector<uint8_t> s(bytes);
    for (uint32_t i = 0; i < bytes; ++i)
        s[i] = uint8_t(i * 13 + 5);
    return s;
}

std::vector<uint8_t> WaveFile(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataBytes)
{
    // The 44 bytes are the RIFF and format headers, 36 in all, and the 8-byte header of the data
    // chunk; the samples follow directly.
    std::vector<uint8_t> f(44);
    uint32_t size = 0;
    BuildWAVEHeader(f.data(), dataBytes, bits, channels, rate, size);
    BuildWAVEDataChunkHeader(f.data() + 36, dataBytes, size);
    std::vector<uint8_t> data = Samples(dataBytes);
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

// Highest byte first, as AIFF files need it, unlike the little-endian WAVE.
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(uint8_t(x >> s));
}
void Put16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}
// Takes exactly four characters and no terminator, so the text must not be shorter.
void PutText(std::vector<uint8_t>& v, const char* t)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(t[i]));
}

// An uncompressed AIFC file: FVER, COMM ("NONE"), SSND.
std::vector<uint8_t> AIFCFile(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataBytes)
{
    std::vector<uint8_t> body;
    PutText(body, "AIFC");
    PutText(body, "FVER");
    Put32(body, 4);
    Put32(body, 0xA2805140);
    PutText(body, "COMM");
    // The count byte 0x0e is 14, the length of the text. The literal's own terminating zero is the
    // pad byte, which makes the 16 bytes copied below.
    const char name[] = "\x0e" "not compressed"; // counted text, 15 bytes, padded to 16
    // The 18 bytes are channels 2, frame count 4, bits 2 and rate 10; then come the compression
    // type and the padded name.
    Put32(body, 18 + 4 + 16);
    Put16(body, channels);
    Put32(body, dataBytes / (channels * bits / 8));
    Put16(body, bits);
    int exponent = 31; // the rate as an 80-bit extended value
    // Finds the highest set bit, which the format keeps as an explicit leading one. For 48000 it
    // is bit 15: the exponent field becomes 16398 and the upper mantissa word 48000 << 16, or
    // 0xBB800000. The lower word stays zero.
    while (exponent > 0 && !(rate & (1u << exponent)))
        --exponent;
    Put16(body, uint16_t(16383 + exponent));
    Put32(body, rate << (31 - exponent));
    Put32(body, 0);
    PutText(body, "NONE");
    body.insert(body.end(), name, name + 16);
    PutText(body, "SSND");
    // The 8 counts the two zero words, offset and block size, that stand before the samples.
    Put32(body, 8 + dataBytes);
    Put32(body, 0);
    Put32(body, 0);
    std::vector<uint8_t> data = Samples(dataBytes);
    body.insert(body.end(), data.begin(), data.end());
    // The outer header comes last because it needs the size of the finished body, form type
    // included.
    std::vector<uint8_t> f;
    PutText(f, "FORM");
    Put32(f, uint32_t(body.size()));
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

void Save(const fs::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
}

// A file that cannot be opened gives no bytes, so a missing extraction fails the comparison.
std::vector<uint8_t> Load(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Says yes to the extraction and saves where it is told; records the formats it was asked for.
struct Extract : AAF::ImportQuestions {
    // Must be set before the reader runs, since it is the answer to the save question.
    fs::path saveAs;
    std::vector<std::string> formats;
    bool AskQuestion(const UTF16String&, const UTF16String&) override { return true; }
    UTF16String ChooseAudioSaveFile(const UTF16String&, const UTF16String& format) override
    {
        formats.push_back(U8(format));
        return U16(saveAs.string());
    }
};

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct EmbedCase {
    const char* name;
    bool legacy;
    bool aifc;
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
};

class EmbeddedReadBack : public ::testing::TestWithParam<EmbedCase> {};

TEST_P(EmbeddedReadBack, TheExtractedAudioIsTheSourceFile)
{
    const EmbedCase& c = GetParam();
    TempDir dir;
    fs::path media = dir / (c.aifc ? "voice.aif" : "voice.wav");
    // Every case has 4800 frames: stereo at 24 bits gives 4800 x 2 x 3 = 28800 bytes. The sizes
    // are all even, so neither file form needs a pad byte after the samples.
    uint32_t dataBytes = 4800u * c.channels * c.bits / 8;
    std::vector<uint8_t> bytes = c.aifc ? AIFCFile(c.channels, c.rate, c.bits, dataBytes)
                                        : WaveFile(c.channels, c.rate, c.bits, dataBytes);
    Save(media, bytes);

    auto s = MakeFootage("1", "Voice", false, c.channels);
    s->SetMediaPath(U16(media.string()));
    s->SetSampleRate(Rational{int32_t(c.rate), 1});
    fs::path out = dir / "out.aaf";
    {
        // The inner scope ends the exporter before the media is removed and the output is read.
        TestExporter exporter(out, c.legacy, true);
        ASSERT_TRUE(exporter.Create());
        ASSERT_EQ(exporter.WriteSource(*s), 0);
        ASSERT_EQ(exporter.CloseFile(), 0);
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        ASSERT_TRUE(exporter.messages.shown.empty()) << U8(exporter.messages.shown.front());
    }
    // The media file is gone: only the embedded copy can give the audio back.
    fs::remove(media);

    Extract answers;
    answers.saveAs = dir / (c.aifc ? "extracted.aif" : "extracted.wav");
    ReadBack reader(out);
    reader.SetQuestions(&answers);
    ASSERT_TRUE(reader.Run()) << reader.log;
    EXPECT_GE(reader.masterResult, 0) << reader.log;
    // Comparing the whole list also proves that the save question came exactly once.
    ASSERT_EQ(answers.formats, std::vector<std::string>{c.aifc ? "AIFC" : "WAVE"}) << reader.log;
    EXPECT_EQ(Load(answers.saveAs), bytes);

    const AAF::Source* back = nullptr;
    // The source is found by the path the audio was saved to, which differs from the removed media
    // file's, so a source still pointing at the old file does not match.
    for (const AAF::Source* r : reader.sources)
        if (U8(r->GetMediaPath()) == answers.saveAs.string())
            back = r;
    ASSERT_NE(back, nullptr) << reader.log;
    EXPECT_TRUE(back->HasAudio());
    EXPECT_FALSE(back->HasVideo());
    EXPECT_EQ(back->GetChannelCount(), c.channels);
    EXPECT_EQ(back->GetSampleRate(), (Rational{int32_t(c.rate), 1}));
}

// Both forms are tried in mono and stereo and at 16 and 24 bits, with WAVE for the current form
// and AIFC for the legacy one.
INSTANTIATE_TEST_SUITE_P(Forms, EmbeddedReadBack,
                         ::testing::Values(EmbedCase{"WaveStereo24", false, false, 2, 48000, 24},
                                           EmbedCase{"WaveMono16At44k", false, false, 1, 44100, 16},
                                           EmbedCase{"LegacyAIFCStereo16", true, true, 2, 48000, 16},
                                           EmbedCase{"LegacyAIFCMono24", true, true, 1, 44100, 24}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

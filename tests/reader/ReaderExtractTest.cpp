// Extraction of embedded audio: headers, interleaving, failures.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "Reader/AAFAudioExtract.h"
#include "Reader/AAFImporter.h"
#include "Model/AudioHeaderCodec.h"

using namespace AAF;
namespace fs = std::filesystem;

namespace {

// Serves essence from a byte vector and can misbehave in two ways: each read fails, or the
// reported size differs from the bytes really held.
class MemoryEssence final : public EssenceReader {
public:
    explicit MemoryEssence(std::vector<uint8_t> bytes, bool failReads = false)
        : mBytes(std::move(bytes)), mFail(failReads) {}
    int32_t GetSize(int64_t& size) override
    {
        // A negative mReportedSize, the default, means the true size; zero or more replaces it
        // without touching the bytes.
        size = mReportedSize >= 0 ? mReportedSize : int64_t(mBytes.size());
        return 0;
    }
    int32_t SetPosition(int64_t p) override
    {
        mPos = p;
        return 0;
    }
    int32_t Read(uint32_t n, uint8_t* buffer, uint32_t& got) override
    {
        // With its top bit set the code is negative as an int32_t, which is what callers test for.
        // got and the buffer stay untouched.
        if (mFail)
            return static_cast<int32_t>(0x8012031B);
        got = 0;
        // Reading at or past the end succeeds with got at 0, and a read over the end is cut: with
        // 144 bytes, asking for 64 at position 100 gives 44. Callers must look at got, not just at
        // the result.
        if (mPos < int64_t(mBytes.size())) {
            got = static_cast<uint32_t>(std::min<int64_t>(n, int64_t(mBytes.size()) - mPos));
            std::memcpy(buffer, mBytes.data() + mPos, got);
            mPos += got;
        }
        return 0;
    }
    int64_t mReportedSize = -1;

private:
    std::vector<uint8_t> mBytes;
    bool mFail;
    // Read moves this on, so records that share one reader share the position as well.
    int64_t mPos = 0;
};

// Builds a complete WAVE file in memory. The first 36 bytes hold the RIFF and "fmt " parts, the
// next 8 the "data" chunk's header, and the samples follow at 44.
std::vector<uint8_t> Wave(uint16_t channels, uint16_t bits, uint32_t rate, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out(44);
    uint32_t n = 0;
    // Mind the order: the header builder takes bits before channels, Wave takes channels before
    // bits. Both are uint16_t, so swapping them would compile.
    BuildWAVEHeader(out.data(), static_cast<uint32_t>(data.size()), bits, channels, rate, n);
    BuildWAVEDataChunkHeader(out.data() + 36, static_cast<uint32_t>(data.size()), n);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Sets just the reader and the codec; the format and data fields are left for ParseEmbeddedHeader
// or the test to fill.
EmbeddedEssence Record(std::vector<uint8_t> bytes, const char16_t* codec = u"WAVE")
{
    EmbeddedEssence r;
    r.reader = std::make_shared<MemoryEssence>(std::move(bytes));
    r.codec = codec;
    return r;
}

// A file that cannot be opened reads as an empty vector, so a comparison of size or content fails
// instead of the test crashing.
std::vector<uint8_t> ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class ReaderExtract : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name keep runs and tests that go on side by side out of
        // each other's folders.
        mDir = fs::temp_directory_path() /
               ("reader_extract_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(mDir);
    }
    void TearDown() override { fs::remove_all(mDir); }
    kvocore::UTF16String Out(const char* name) { return kvocore::utility::UTF8ToUTF16((mDir / name).string()); }
    fs::path mDir;
};

// Steps of 7 wrap at 256 and, 7 being odd, pass through all 256 values before repeating.
// Neighbouring bytes differ, so a shifted or swapped byte shows up.
std::vector<uint8_t> Ramp(size_t n, uint8_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

} // namespace

TEST_F(ReaderExtract, OneRecordIsAByteCopy)
{
    auto bytes = Wave(2, 16, 48000, Ramp(4000, 1));
    std::vector<EmbeddedEssence> records{Record(bytes)};
    ASSERT_EQ(ParseEmbeddedHeader(records[0]), 0);
    EXPECT_EQ(records[0].channels, 2);
    EXPECT_EQ(records[0].dataOffset, 44u);
    EXPECT_EQ(records[0].dataSize, 4000u);
    ASSERT_EQ(WriteExtractedAudioFile(records, Out("a.wav")), 0);
    EXPECT_EQ(ReadFile(mDir / "a.wav"), bytes);
}

TEST_F(ReaderExtract, TwoMonoRecordsInterleaveSampleBySample)
{
    auto left = Ramp(2000, 10), right = Ramp(2000, 200);
    // Each record holds 1000 samples of 2 bytes. Interleaved they make 1000 frames of 4 bytes,
    // hence the 4000 bytes of data expected below.
    std::vector<EmbeddedEssence> records{Record(Wave(1, 16, 48000, left)), Record(Wave(1, 16, 48000, right))};
    for (auto& r : records)
        ASSERT_EQ(ParseEmbeddedHeader(r), 0);
    ASSERT_EQ(WriteExtractedAudioFile(records, Out("b.wav")), 0);
    auto file = ReadFile(mDir / "b.wav");
    ASSERT_EQ(file.size(), 44u + 4000u);
    uint16_t bits = 0, channels = 0;
    uint32_t rate = 0, size = 0;
    uint64_t offset = 0;
    bool ext = false;
    ASSERT_EQ(ParseWAVEHeader(file.data(), file.size(), bits, channels, rate, offset, size, ext), 0);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(rate, 48000u);
    EXPECT_EQ(size, 4000u);
    // Frame 0 has the left sample in bytes 44 and 45 and the right one in 46 and 47; frame 1
    // starts at 48.
    for (size_t k = 0; k < 1000; ++k) {
        ASSERT_EQ(file[44 + 4 * k], left[2 * k]);
        ASSERT_EQ(file[44 + 4 * k + 1], left[2 * k + 1]);
        ASSERT_EQ(file[44 + 4 * k + 2], right[2 * k]);
        ASSERT_EQ(file[44 + 4 * k + 3], right[2 * k + 1]);
    }
}

TEST_F(ReaderExtract, WholeFramesOfMultichannelRecordsAndBlockEdges)
{
    // A stereo and a mono 24-bit record, long enough to span several 2 MiB blocks: frames of
    // 9 bytes, each record's frame whole and in record order.
    const size_t frames = 500000;
    // Together 4500000 bytes. 2 MiB is no multiple of the 9-byte frame (2097152 = 9 * 233016 + 8),
    // so a writer that cut its blocks by bytes alone would split a frame.
    auto stereo = Ramp(frames * 6, 3), mono = Ramp(frames * 3, 99);
    std::vector<EmbeddedEssence> records{Record(Wave(2, 24, 44100, stereo)), Record(Wave(1, 24, 44100, mono))};
    for (auto& r : records)
        ASSERT_EQ(ParseEmbeddedHeader(r), 0);
    ASSERT_EQ(WriteExtractedAudioFile(records, Out("c.wav")), 0);
    auto file = ReadFile(mDir / "c.wav");
    ASSERT_EQ(file.size(), 44 + frames * 9);
    uint16_t bits = 0, channels = 0;
    uint32_t rate = 0, size = 0;
    uint64_t offset = 0;
    bool ext = false;
    ASSERT_EQ(ParseWAVEHeader(file.data(), 44, bits, channels, rate, offset, size, ext), 0);
    EXPECT_EQ(channels, 3); // the header counts every channel of every record
    // A step of 997 samples 502 frames spread over the whole file instead of comparing all 500000.
    for (size_t k = 0; k < frames; k += 997) {
        ASSERT_EQ(0, std::memcmp(&file[44 + 9 * k], &stereo[6 * k], 6)) << k;
        ASSERT_EQ(0, std::memcmp(&file[44 + 9 * k + 6], &mono[3 * k], 3)) << k;
    }
}

TEST_F(ReaderExtract, RawPCMGetsAHeaderFromItsDescriptor)
{
    auto samples = Ramp(38400, 5);
    // These bytes carry no header, though Record names the codec "WAVE" by default. The rawPCM
    // flag has to tell the parser to take the format from the fields set here.
    std::vector<EmbeddedEssence> records{Record(samples)};
    records[0].rawPCM = true;
    records[0].channels = 1;
    records[0].bytesPerSample = 2;
    records[0].sampleRate = 48000;
    ASSERT_EQ(ParseEmbeddedHeader(records[0]), 0);
    ASSERT_EQ(WriteExtractedAudioFile(records, Out("d.wav")), 0);
    auto file = ReadFile(mDir / "d.wav");
    ASSERT_EQ(file.size(), 44u + samples.size());
    EXPECT_EQ(0, std::memcmp(file.data() + 44, samples.data(), samples.size()));
}

TEST_F(ReaderExtract, HeadersThatDoNotHoldTheFormatAreRefused)
{
    // "fmt " without "data", a header cut short, zero channels.
    auto noData = Wave(1, 16, 48000, {});
    // Cutting at 36 removes exactly the 8 bytes of the "data" chunk's header and leaves "fmt "
    // whole.
    noData.resize(36);
    auto fmtOnly = Record(noData);
    EXPECT_LT(ParseEmbeddedHeader(fmtOnly), 0);
    auto cut = Wave(1, 16, 48000, Ramp(10, 1));
    // The "fmt " chunk runs up to byte 36, so 30 bytes end inside it.
    cut.resize(30);
    auto shortHeader = Record(cut);
    EXPECT_LT(ParseEmbeddedHeader(shortHeader), 0);
    auto zero = Wave(0, 16, 48000, Ramp(10, 1));
    auto zeroChannels = Record(zero);
    EXPECT_LT(ParseEmbeddedHeader(zeroChannels), 0);
    // A data size beyond the essence is cut to what the essence holds.
    auto big = Wave(1, 16, 48000, Ramp(100, 1));
    // Bytes 40 to 43 are the little-endian data size. 100 is 0x64 0 0 0; with the two low bytes at
    // 0xFF the header claims 65535, and parsing must bring that back to 100.
    big[40] = 0xFF;
    big[41] = 0xFF;
    auto clipped = Record(big);
    ASSERT_EQ(ParseEmbeddedHeader(clipped), 0);
    EXPECT_EQ(clipped.dataSize, 100u);
}

TEST_F(ReaderExtract, FailuresLeaveNoFile)
{
    // A read that fails part-way, and an essence shorter than it says: failure, file deleted.
    std::vector<EmbeddedEssence> failing{Record(Wave(1, 16, 48000, Ramp(100, 1)))};
    failing[0].reader = std::make_shared<MemoryEssence>(Wave(1, 16, 48000, Ramp(100, 1)), true);
    EXPECT_LT(WriteExtractedAudioFile(failing, Out("e.wav")), 0);
    EXPECT_FALSE(fs::exists(mDir / "e.wav"));

    auto shortEssence = std::make_shared<MemoryEssence>(Wave(1, 16, 48000, Ramp(100, 1)));
    // The reader holds 144 bytes but claims 1000. Reads past 144 succeed with nothing delivered,
    // so the writer has to notice the short count itself.
    shortEssence->mReportedSize = 1000;
    std::vector<EmbeddedEssence> truncated{Record({})};
    truncated[0].reader = shortEssence;
    EXPECT_LT(WriteExtractedAudioFile(truncated, Out("f.wav")), 0);
    EXPECT_FALSE(fs::exists(mDir / "f.wav"));

    std::vector<EmbeddedEssence> records{Record(Wave(1, 16, 48000, Ramp(100, 1)))};
    // The folder does not exist, so creating the output fails, and this case has a result code of
    // its own.
    EXPECT_EQ(WriteExtractedAudioFile(records, Out("missing/dir/g.wav")), kResultCannotCreateAudioFile);
}

TEST_F(ReaderExtract, TotalsBeyondA32BitHeaderAreRefused)
{
    auto a = std::make_shared<MemoryEssence>(Wave(1, 16, 48000, Ramp(100, 1)));
    std::vector<EmbeddedEssence> records{Record({}), Record({})};
    for (auto& r : records) {
        r.reader = a;
        ASSERT_EQ(ParseEmbeddedHeader(r), 0);
        // Set after parsing, because parsing cuts dataSize to what the essence holds. One such
        // size still fits in 32 bits; the two add up to 0x1E0000000, which does not.
        r.dataSize = 0xF0000000u; // two of these exceed what the header can carry
    }
    // Large enough for one record's header and data, so that the total is what gets refused, not a
    // single record.
    a->mReportedSize = 0xF0000100LL;
    EXPECT_EQ(WriteExtractedAudioFile(records, Out("h.wav")), kResultEssenceTooLarge);
    EXPECT_FALSE(fs::exists(mDir / "h.wav"));
}

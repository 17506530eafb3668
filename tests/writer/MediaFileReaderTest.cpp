// The media file reader: RIFF chunk walks over files the test writes, the last "omfi"
// chunk, and the shared completion thread of open readers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "Platform/kvoString.h"
#include "Writer/MediaFileReader.h"
#include "Writer/RiffChunkList.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A RIFF chunk: FourCC, size as given (or the true one), data, pad byte for odd sizes.
Bytes Chunk(const char* fourCC, const Bytes& data, int64_t declared = -1, bool pad = true)
{
    Bytes out(fourCC, fourCC + 4);
    // A negative value asks for the true size. The parameter is 64 bits wide so that 0xFFFFFFFF
    // stays positive and is written as a size instead of being taken for -1.
    const uint32_t size = declared < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(declared);
    // RIFF sizes are little-endian, so 16 is written as 10 00 00 00. The pad byte added below is
    // not counted in it.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(size >> (8 * i)));
    out.insert(out.end(), data.begin(), data.end());
    if (pad && (data.size() & 1))
        out.push_back(0);
    return out;
}

// The data is the four-byte type followed by the finished children, with their headers and pad
// bytes. INFO with a three-byte INAM therefore declares 4 + 8 + 3 + 1 = 16 bytes.
Bytes List(const char* fourCC, const char* type, const std::vector<Bytes>& children, int64_t declared = -1)
{
    Bytes data(type, type + 4);
    for (const Bytes& c : children)
        data.insert(data.end(), c.begin(), c.end());
    return Chunk(fourCC, data, declared);
}

// The terminating zero is left out, so "abc" makes a chunk of odd size that needs a pad byte.
Bytes Text(const char* text)
{
    return Bytes(text, text + std::strlen(text));
}

class MediaFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run at the same time in separate
        // processes out of each other's folders.
        mDir = fs::temp_directory_path() /
               ("mediareader_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(mDir);
    }
    void TearDown() override { fs::remove_all(mDir); }

    kvocore::UTF16String Write(const Bytes& bytes)
    {
        // The counter gives each call a new name, so one test can write many files without
        // replacing an earlier one.
        const fs::path path = mDir / ("f" + std::to_string(mFiles++) + ".wav");
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before a reader opens the path.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return kvocore::utility::UTF8ToUTF16(path.string());
    }

    // The chunk table of the bytes, as (FourCC text, size, parent type text) rows.
    std::vector<std::string> Walk(const Bytes& bytes)
    {
        MediaFileReader* reader = nullptr;
        // ASSERT cannot be used in a function that returns a value, hence EXPECT here and the
        // separate check for a null reader.
        EXPECT_EQ(OpenMediaFileReader(Write(bytes), nullptr, 9999999, reader), 0);
        std::vector<std::string> rows;
        if (!reader)
            return rows;
        RiffChunkList list;
        ParseRiffFile(list, reader->GetNormalHandle());
        // The code's bytes in memory are read as its four letters. Zero, which stands for no
        // parent list, becomes "-".
        auto text = [](uint32_t code) {
            return code == 0 ? std::string("-") : std::string(reinterpret_cast<const char*>(&code), 4);
        };
        for (const RiffChunk& c : list.chunks)
            rows.push_back(text(c.fourCC) + " " + std::to_string(c.size) + " " + text(c.parentListType));
        CloseMediaFileReader(reader);
        DestroyMediaFileReader(reader);
        return rows;
    }

    fs::path mDir;
    int mFiles = 0;
};

using Rows = std::vector<std::string>;

// The row of a RIFF or LIST leaves out the four type bytes: a 16-byte fmt and 8 bytes of data make
// the file declare 4 + 24 + 16 = 44, shown as 40. The movi list differs: it is recorded under its
// type with its full 4 + 8 + 6 = 18 bytes, and the chunk inside it gets no row.
TEST_F(MediaFileReaderTest, WalksTheChunksOfRiffFiles)
{
    const Bytes fmt = Chunk("fmt ", Bytes(16, 1));
    // The damaged cases differ in where the walk goes on. A chunk reaching past its inner list
    // ends only that list, so the fmt after INFO is still found; one reaching past the end of the
    // file also hides the omfi behind it. The outermost chunk is cut instead: of 100000 declared
    // bytes, 44 remain after the header of the 52-byte file, shown as 40.
    struct Case {
        const char* what;
        Bytes file;
        Rows rows;
    } cases[] = {
        {"a WAVE file", List("RIFF", "WAVE", {fmt, Chunk("data", Bytes(8, 2))}),
         {"RIFF 40 -", "fmt  16 WAVE", "data 8 WAVE"}},
        {"a nested LIST", List("RIFF", "WAVE", {List("LIST", "INFO", {Chunk("INAM", Text("abc"))}), fmt}),
         {"RIFF 48 -", "LIST 12 WAVE", "INAM 3 INFO", "fmt  16 WAVE"}},
        {"odd sizes with their pad bytes",
         List("RIFF", "WAVE", {Chunk("abcd", Bytes(3, 1)), Chunk("efgh", Bytes(1, 1)), fmt}),
         {"RIFF 46 -", "abcd 3 WAVE", "efgh 1 WAVE", "fmt  16 WAVE"}},
        {"an AVI movi list, recorded whole",
         List("RIFF", "AVI ", {List("LIST", "hdrl", {Chunk("avih", Bytes(4, 0))}),
                               List("LIST", "movi", {Chunk("00dc", Bytes(6, 3))}), Chunk("idx1", Bytes(2, 0))}),
         {"RIFF 60 -", "LIST 12 AVI ", "avih 4 hdrl", "movi 18 AVI ", "idx1 2 AVI "}},
        {"a first chunk longer than the file is cut to the file",
         List("RIFF", "WAVE", {fmt, Chunk("data", Bytes(8, 2))}, 100000),
         {"RIFF 40 -", "fmt  16 WAVE", "data 8 WAVE"}},
        {"a size past the end ends the walk",
         List("RIFF", "WAVE", {fmt, Chunk("data", Bytes(8, 2), 0x7FFFFFF0), Chunk("omfi", Bytes(4, 0))}),
         {"RIFF 52 -", "fmt  16 WAVE"}},
        {"a size past its parent list ends that list",
         List("RIFF", "WAVE", {List("LIST", "INFO", {Chunk("INAM", Text("abcd"), 20)}), fmt}),
         {"RIFF 48 -", "LIST 12 WAVE", "fmt  16 WAVE"}},
        {"the largest size field",
         List("RIFF", "WAVE", {Chunk("data", Bytes(8, 2), 0xFFFFFFFF)}), {"RIFF 16 -"}},
        {"a list too short for its type", List("RIFF", "WAVE", {Chunk("LIST", Bytes(2, 0), 2)}), {"RIFF 10 -"}},
        {"not RIFF", Chunk("FORM", Bytes(8, 0)), {}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Walk(c.file), c.rows);
    }
}

TEST_F(MediaFileReaderTest, ReadsTheLastOmfiChunk)
{
    Bytes inner = List("RIFF", "WAVE", {Chunk("fmt ", Bytes(16, 1))});
    Bytes first = Text("first omfi");
    // The summary's RIFF header at offset 12 of the chunk's data.
    Bytes second = inner;
    // Only this chunk holds the letters RIFF, so the tag search below must succeed for it and fail
    // for the first one.
    second.insert(second.begin(), 12, 0xEE);
    // The winning chunk of the first case sits inside a LIST, so nested chunks count too. In the
    // last case the second chunk declares 65536 bytes, more than the file has; the walk drops it
    // and the earlier chunk becomes the last.
    struct Case {
        const char* what;
        Bytes file;
        bool found;
        Bytes data;
    } cases[] = {
        {"two omfi chunks: the last one wins",
         List("RIFF", "WAVE", {Chunk("omfi", first), List("LIST", "INFO", {Chunk("omfi", second)})}), true, second},
        {"no omfi chunk", List("RIFF", "WAVE", {Chunk("fmt ", Bytes(16, 1))}), false, {}},
        {"an omfi chunk whose size points past the end",
         List("RIFF", "WAVE", {Chunk("omfi", first), Chunk("omfi", second, 0x10000)}), true, first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MediaFileReader* reader = nullptr;
        ASSERT_EQ(OpenMediaFileReader(Write(c.file), nullptr, 9999999, reader), 0);
        std::vector<uint8_t> bytes;
        EXPECT_EQ(ReadOmfiChunk(reader, bytes), c.found);
        if (c.found) {
            EXPECT_EQ(bytes, c.data);
            uint64_t offset = 0;
            EXPECT_EQ(FindRiffTag(bytes, offset), c.data == second);
            if (c.data == second) {
                EXPECT_EQ(offset, 12u);
            }
        }
        CloseMediaFileReader(reader);
        DestroyMediaFileReader(reader);
    }
    // Starting from 99 shows that a match at the very beginning really writes 0. Three letters are
    // too short for a tag, and a partial one inside other text is no match.
    uint64_t offset = 99;
    EXPECT_FALSE(FindRiffTag(Text("RIF"), offset));
    EXPECT_TRUE(FindRiffTag(Text("RIFF"), offset));
    EXPECT_EQ(offset, 0u);
    EXPECT_FALSE(FindRiffTag(Text("xRIFx"), offset));
}

TEST_F(MediaFileReaderTest, OneCompletionThreadWhileReadersAreOpen)
{
    const kvocore::UTF16String path = Write(List("RIFF", "WAVE", {}));
    // The thread and the count belong to the whole process, so this holds only when earlier tests
    // have released their readers.
    ASSERT_FALSE(MediaReaderThreadRunningForTesting());
    MediaFileReader* missing = nullptr;
    // An empty path and a missing file fail with the same code and leave the pointer null, so
    // there is nothing to destroy.
    EXPECT_EQ(OpenMediaFileReader(u"", nullptr, 1, missing), kMediaReaderOpenFailed);
    EXPECT_EQ(OpenMediaFileReader(kvocore::utility::UTF8ToUTF16((mDir / "none.wav").string()), nullptr, 1, missing),
              kMediaReaderOpenFailed);
    EXPECT_EQ(missing, nullptr);
    EXPECT_FALSE(MediaReaderThreadRunningForTesting()) << "a failed open leaves no thread";
    EXPECT_EQ(OpenMediaReaderCountForTesting(), 0);

    MediaFileReader* a = nullptr;
    MediaFileReader* b = nullptr;
    ASSERT_EQ(OpenMediaFileReader(path, nullptr, 1, a), 0);
    EXPECT_TRUE(MediaReaderThreadRunningForTesting());
    ASSERT_EQ(OpenMediaFileReader(path, nullptr, 2, b), 0);
    EXPECT_EQ(OpenMediaReaderCountForTesting(), 2);
    EXPECT_EQ(a->Open(kGenericRead, kFileShareRead), kMediaReaderAlreadyOpen);
    EXPECT_EQ(a->GetBlockSize(), 1048576u);
    // Eight header bytes and the four letters WAVE.
    EXPECT_EQ(a->GetFileSize(), 12);
    CloseMediaFileReader(a);
    EXPECT_TRUE(MediaReaderThreadRunningForTesting()) << "one reader is still open";
    CloseMediaFileReader(a); // closing twice counts once
    EXPECT_EQ(OpenMediaReaderCountForTesting(), 1);
    // This reader is closed already, so destroying it must not take the other reader off the
    // count.
    DestroyMediaFileReader(a);
    DestroyMediaFileReader(b); // the destructor closes the last reader
    EXPECT_FALSE(MediaReaderThreadRunningForTesting());
    EXPECT_EQ(OpenMediaReaderCountForTesting(), 0);
}

TEST_F(MediaFileReaderTest, ReadersOpenedAndClosedOnSeveralThreads)
{
    // The count and the running flag are shared with the completion thread and between
    // the threads here: every open and close must be counted.
    const kvocore::UTF16String path = Write(List("RIFF", "WAVE", {}));
    // The threads only add to this counter; the main thread checks it after the joins.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                MediaFileReader* reader = nullptr;
                // As long as this thread's reader is open the completion thread must run, even if
                // another thread closes its own reader at that moment. A failed open is counted
                // once, since the second test is then skipped.
                if (OpenMediaFileReader(path, nullptr, 5, reader) != 0 || !MediaReaderThreadRunningForTesting())
                    ++failures;
                std::vector<uint8_t> bytes;
                ReadOmfiChunk(reader, bytes);
                // There is no explicit close, so the destructor has to take the reader off the
                // count in each of the 4 x 200 rounds.
                DestroyMediaFileReader(reader);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(OpenMediaReaderCountForTesting(), 0);
    EXPECT_FALSE(MediaReaderThreadRunningForTesting());
}

} // namespace

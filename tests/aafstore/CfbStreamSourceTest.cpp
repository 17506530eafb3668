// Streams read from a source while the file is written, and data streams that move to a
// temporary file once large: what is written equals what was given, and a source that fails
// fails the save without leaving a file.
#include "CfbTestHelpers.h"

#include <gtest/gtest.h>

#include "AAFStore/ObjectStore.h"

using namespace cfbtest;

namespace {

// Makes the test data for this file, the same for each call of a given size. The shifted term
// raises the values by one after each 4096 bytes; without it the data would repeat every 256
// bytes, and swapped or repeated blocks would go unnoticed.
std::vector<uint8_t> Bytes(size_t size)
{
    std::vector<uint8_t> d(size);
    for (size_t i = 0; i < size; ++i)
        d[i] = uint8_t(i * 31 + (i >> 12));
    return d;
}

TEST(CfbStreamSource, PiecesReadWhileWritingEqualTheBytes)
{
    TempDir tmp;
    const std::string path = (tmp.path / "source.cfb").string();
    struct Case {
        // The sizes cover a stream in the mini stream, one exactly at the 4096-byte cutoff, and
        // two far larger, one of them with 5 odd bytes at its end.
        size_t size;
    } cases[] = {{100}, {4096}, {(1u << 18) + 5}, {3u << 20}};
    for (const Case& c : cases) {
        std::vector<uint8_t> data = Bytes(c.size);
        aafstore::cfb::Writer w;
        uint32_t s = w.AddStream(w.RootId(), u"big");
        // The source runs inside Save, so data, captured by reference, must live until then.
        w.SetStreamSource(s, data.size(), [&](uint64_t at, void* buffer, size_t size) {
            std::memcpy(buffer, data.data() + at, size);
            return true;
        });
        std::string err;
        ASSERT_TRUE(w.Save(U16(path), &err)) << err;
        auto r = aafstore::cfb::Reader::Open(U16(path), &err);
        ASSERT_TRUE(r) << err;
        auto id = r->Child(r->RootId(), u"big");
        ASSERT_TRUE(id);
        std::vector<uint8_t> back;
        ASSERT_TRUE(r->ReadStream(*id, back, &err)) << err;
        EXPECT_EQ(back, data) << c.size;
    }
}

TEST(CfbStreamSource, AFailingSourceFailsTheSave)
{
    TempDir tmp;
    const std::string path = (tmp.path / "failing.cfb").string();
    aafstore::cfb::Writer w;
    uint32_t s = w.AddStream(w.RootId(), u"big");
    // Pieces starting below 256 KiB succeed and the first one from there on fails, so the save
    // breaks off part way through the 1 MiB stream.
    w.SetStreamSource(s, 1u << 20, [](uint64_t at, void*, size_t) { return at < (1u << 18); });
    std::string err;
    EXPECT_FALSE(w.Save(U16(path), &err));
    EXPECT_NE(err.find("could not be read"), std::string::npos) << err;
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
}

TEST(DataStreamSpill, LargeStreamsKeepEveryByteAcrossWritesAndCopies)
{
    aafstore::DataStream s;
    // The first write stays 100 bytes below the spill size, and the next 1000 bytes end 900 above
    // it.
    std::vector<uint8_t> a = Bytes(aafstore::DataStream::kSpillSize - 100);
    s.Write(0, a.data(), a.size());
    std::vector<uint8_t> b = Bytes(1000);
    s.Write(a.size(), b.data(), b.size()); // crosses into the temporary file
    s.Write(10, b.data(), 50);             // an overwrite in the middle
    std::vector<uint8_t> expect = a;
    expect.insert(expect.end(), b.begin(), b.end());
    std::memcpy(expect.data() + 10, b.data(), 50);
    ASSERT_EQ(s.Size(), expect.size());
    std::vector<uint8_t> all;
    ASSERT_TRUE(s.ReadAll(all));
    EXPECT_EQ(all, expect);
    aafstore::DataStream copy(s);
    std::vector<uint8_t> copied;
    ASSERT_TRUE(copy.ReadAll(copied));
    EXPECT_EQ(copied, expect);
    // Bytes 10 to 19 come from the overwrite, so the 20 that remain hold data from two writes.
    s.Truncate(20);
    ASSERT_EQ(s.Size(), 20u);
    ASSERT_TRUE(s.ReadAll(all));
    EXPECT_EQ(all, std::vector<uint8_t>(expect.begin(), expect.begin() + 20));
}

} // namespace

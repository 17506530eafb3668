// Data streams of a store opened from a path: the file's bytes are not kept after open, so the
// streams are read from the file when asked, checked against what the file holds then.
#include "StoreTestHelpers.h"
#include <gtest/gtest.h>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace storetest;

namespace {

const AUID kEssenceData = AUID::Of("0d010101-0101-2300-060e-2b3402060101");

MobID IdOf(uint8_t n) {
    MobID id;
    id.material.Data1 = n;
    id.length = 0x13;
    return id;
}

Bytes Pattern(size_t n, uint8_t seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(i * 31 + seed + (i >> 9));
    return b;
}

// Sizes: a mini-stream stream, one just at the cutoff, and regular-sector streams.
const size_t kSizes[] = {1, 100, 4095, 4096, 70000};

struct TempFile {
    static inline int made = 0;
    fs::path path = fs::temp_directory_path() /
                    ("store_stream_" + std::to_string(getpid()) + "_" + std::to_string(made++) + ".aaf");
    ~TempFile() {
        std::error_code ec;
        fs::remove(path, ec);
    }
};

void Write(const fs::path& path, unsigned sectorSize) {
    auto s = Store::Create();
    for (size_t i = 0; i < std::size(kSizes); ++i) {
        auto ed = s->NewObject(kEssenceData);
        ed->SetMobID(0x2701, IdOf(uint8_t(i + 1)));
        Bytes b = Pattern(kSizes[i], uint8_t(i));
        ed->CreateStream(0x2702)->Write(0, b.data(), b.size());
        s->Content()->Append(pids::kContentEssenceData, std::move(ed));
    }
    SaveOptions opt;
    opt.sectorSize = sectorSize;
    std::string err;
    ASSERT_TRUE(s->Save(FromUtf8(path.string()), &err, opt)) << err;
}

DataStream* StreamOf(Store& s, size_t i) {
    Object* ed = s.Content()->FindInSet(pids::kContentEssenceData, IdOf(uint8_t(i + 1)));
    return ed ? ed->Stream(0x2702) : nullptr;
}

} // namespace

TEST(StoreStreamFile, StreamsAreReadFromTheFileAfterOpen) {
    for (unsigned sector : {4096u, 512u}) {
        SCOPED_TRACE(sector);
        TempFile f;
        Write(f.path, sector);
        std::string err;
        auto s = OpenFile(f.path, &err);
        ASSERT_TRUE(s) << err;
        for (size_t i = 0; i < std::size(kSizes); ++i) {
            SCOPED_TRACE(kSizes[i]);
            DataStream* ds = StreamOf(*s, i);
            ASSERT_TRUE(ds);
            const Bytes want = Pattern(kSizes[i], uint8_t(i));
            EXPECT_EQ(ds->Size(), want.size());
            Bytes all;
            ASSERT_TRUE(ds->ReadAll(all));
            EXPECT_EQ(all, want);
            // Pieces across mini-sector and sector boundaries, and at and past the end.
            for (uint64_t off : {uint64_t(0), uint64_t(63), uint64_t(511), uint64_t(4095), uint64_t(want.size() - 1),
                                 uint64_t(want.size()), uint64_t(want.size() + 10)}) {
                uint8_t buf[700];
                size_t got = 99;
                ASSERT_TRUE(ds->Read(off, buf, sizeof buf, &got));
                const size_t expect = off < want.size() ? std::min(sizeof buf, size_t(want.size() - off)) : 0;
                ASSERT_EQ(got, expect) << off;
                EXPECT_TRUE(std::equal(buf, buf + got, want.begin() + ptrdiff_t(std::min<uint64_t>(off, want.size()))));
            }
        }
        // The file's name may go: the open file still serves the streams.
        fs::remove(f.path);
        Bytes all;
        ASSERT_TRUE(StreamOf(*s, 4)->ReadAll(all));
        EXPECT_EQ(all, Pattern(kSizes[4], 4));
    }
}

TEST(StoreStreamFile, AFileCutAfterOpenFailsTheRead) {
    TempFile f;
    Write(f.path, 4096);
    std::string err;
    auto s = OpenFile(f.path, &err);
    ASSERT_TRUE(s) << err;
    // Cut the file to its header: every stream now lies beyond its end.
    fs::resize_file(f.path, 512);
    for (size_t i = 0; i < std::size(kSizes); ++i) {
        SCOPED_TRACE(kSizes[i]);
        DataStream* ds = StreamOf(*s, i);
        ASSERT_TRUE(ds);
        EXPECT_EQ(ds->Size(), kSizes[i]); // as checked at open
        Bytes all;
        EXPECT_FALSE(ds->ReadAll(all));
        uint8_t buf[16];
        size_t got = 0;
        EXPECT_FALSE(ds->Read(0, buf, sizeof buf, &got));
        EXPECT_EQ(got, 0u);
    }
}

TEST(StoreStreamFile, TruncatedFilesOpenedByPathFail) {
    // Opened by path, the container is read piece by piece from the file: a cut anywhere fails
    // the open with a message.
    for (unsigned sector : {4096u, 512u}) {
        SCOPED_TRACE(sector);
        TempFile f;
        Write(f.path, sector);
        const auto size = fs::file_size(f.path);
        std::ifstream in(f.path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), size);
        TempFile cut;
        for (uint64_t at : {uint64_t(0), uint64_t(100), uint64_t(511), uint64_t(512), uint64_t(4096), size / 3, size / 2,
                            size - sector, size - 1}) {
            SCOPED_TRACE(at);
            {
                std::ofstream out(cut.path, std::ios::binary | std::ios::trunc);
                out.write(bytes.data(), std::streamsize(at));
            }
            std::string err;
            EXPECT_FALSE(OpenFile(cut.path, &err));
            EXPECT_FALSE(err.empty());
        }
    }
}

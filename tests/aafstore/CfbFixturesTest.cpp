// The compound files of other systems: every fixture opens, matches what olefile and libgsf
// read, and re-written through the writer gives the same tree, class ids and stream bytes.
// The damaged fixtures fail to open where the container is broken.
#include "CfbTestHelpers.h"
#include "support/FixtureFiles.h"

#include <gtest/gtest.h>

using namespace cfbtest;

namespace {

// Copies every entry of a reader into a writer, siblings in reverse order to show that the
// writer sorts them itself.
void Copy(const Reader& r, uint32_t from, Writer& w, uint32_t to)
{
    const auto& kids = r.At(from).children;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        const Entry& e = r.At(*it);
        if (e.type == EntryType::Stream) {
            std::vector<uint8_t> data;
            std::string err;
            ASSERT_TRUE(r.ReadStream(*it, data, &err)) << err;
            w.SetStream(w.AddStream(to, e.name), std::move(data));
        } else {
            Copy(r, *it, w, w.AddStorage(to, e.name, e.clsid));
        }
    }
}

// One case per fixture file, so a failure names the file and ctest runs them side by side.
class CfbFixture : public ::testing::TestWithParam<fs::path> {};

TEST_P(CfbFixture, OpenMatchAndRewrite)
{
    const std::string f = GetParam().string();
    TempDir tmp;
    std::string err;
    auto r = Reader::Open(U16(f), &err);
    ASSERT_TRUE(r) << err;
    const bool small = fs::path(f).filename().string().rfind("PT_", 0) == 0;
    if (fs::path(f).parent_path().filename() == "real") {
        EXPECT_EQ(r->SectorSize(), small ? 512u : 4096u);
    }
    const std::vector<std::string> ours = DumpTree(*r);

    Writer w(r->SectorSize());
    w.SetHeaderClassId(r->HeaderClassId());
    w.SetClassId(0, r->At(0).clsid);
    Copy(*r, 0, w, 0);
    const std::string copy = tmp.File(fs::path(f).filename().string());
    ASSERT_TRUE(w.Save(U16(copy), &err)) << err;
    auto back = Reader::Open(U16(copy), &err);
    ASSERT_TRUE(back) << err;
    EXPECT_EQ(back->SectorSize(), r->SectorSize());
    EXPECT_EQ(back->HeaderClassId(), r->HeaderClassId());
    EXPECT_EQ(DumpTree(*back), ours);
    if (HaveGsf()) {
        EXPECT_EQ(GsfList(copy), OurList(*back));
    }
    if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
    auto dumps = OlefileDumps({f, copy}, tmp);
    ASSERT_EQ(dumps.count("<error>"), 0u) << dumps["<error>"][0];
    EXPECT_EQ(dumps[f], ours);
    EXPECT_EQ(dumps[copy], ours) << copy;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CfbFixture, ::testing::ValuesIn(testsupport::FixtureFiles({"real", "synthetic"})),
                         testsupport::FixtureCaseName);
// Without the shared fixtures there is nothing to instantiate.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CfbFixture);

TEST(CfbFixtures, TruncatedFixturesFailOrLoseNothing)
{
    // A cut either fails to open or removes only sectors that nothing uses.
    int failed = 0;
    for (const char* name : {"real/MC_Fades.aaf", "real/PT_Fades.aaf", "synthetic/c_transitions.aaf"}) {
        const std::string f = std::string(TESS_SHARED_FIXTURES) + "/aaf/" + name;
        if (!fs::exists(f)) continue;
        SCOPED_TRACE(f);
        const auto bytes = ReadFile(f);
        std::string err;
        auto whole = Reader::FromMemory(bytes, &err);
        ASSERT_TRUE(whole) << err;
        const auto tree = DumpTree(*whole);
        for (size_t i = 1; i <= 60; ++i) {
            const size_t cut = bytes.size() * i / 61 + (i % 5) * 111;
            if (cut >= bytes.size()) continue;
            auto r = Reader::FromMemory(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), &err);
            if (r) {
                EXPECT_EQ(DumpTree(*r), tree) << "cut at " << cut;
            } else {
                EXPECT_FALSE(err.empty());
                ++failed;
            }
        }
    }
    if (failed == 0) GTEST_SKIP() << "no fixtures";
    EXPECT_GT(failed, 100);
}

TEST(CfbFixtures, DamagedFilesFailCleanly)
{
    struct Case {
        const char* file;
        bool opens; // the container itself is sound; the AAF level refuses or repairs
    } cases[] = {
        {"m1_truncated_half.aaf", false},   {"m1_truncated_header.aaf", false},
        {"m2_empty.aaf", false},            {"m3_text.aaf", false},
        {"m5_signature_garbage.aaf", false}, {"m6_corrupt_directory.aaf", false},
        {"m4_missing_mob.aaf", true},       {"m5_cfb_not_aaf.aaf", true},
        {"m7_structural_errors.aaf", true},
    };
    const fs::path dir = fs::path(TESS_SHARED_FIXTURES) / "aaf" / "damaged";
    if (!fs::is_directory(dir)) GTEST_SKIP() << "no damaged fixtures";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string err;
        auto r = Reader::Open(U16((dir / c.file).string()), &err);
        EXPECT_EQ(bool(r), c.opens) << err;
        if (!c.opens) {
            EXPECT_FALSE(err.empty());
        }
        if (r) DumpTree(*r);
    }
}

} // namespace

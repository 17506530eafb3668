// The object store over the real and synthetic fixtures: every object and property readable,
// a copy reads back equal, the copy's MetaDictionary is closed and its weak references resolve.
#include "StoreTestHelpers.h"
#include <gtest/gtest.h>

using namespace storetest;

namespace {

// The parameter is a fixture's path. An empty path stands for "no fixtures here", so each test of
// this suite tests for it first and skips.
class StoreFixtures : public ::testing::TestWithParam<fs::path> {};

TEST_P(StoreFixtures, OpensAndEveryPropertyReads) {
    if (GetParam().empty()) GTEST_SKIP() << "fixtures absent";
    std::string err;
    auto s = OpenFile(GetParam(), &err);
    ASSERT_TRUE(s) << err;
    ASSERT_TRUE(s->Header());
    ASSERT_TRUE(s->Content());
    ASSERT_TRUE(s->Dictionary());
    WalkStats st = WalkAll(*s);
    // The streamed message is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(st.problems.empty()) << st.problems.front();
    EXPECT_GT(st.objects, 50u);
    EXPECT_EQ(st.unresolved, 0u);
    // Every pid on an object is known to the file's metadictionary.
    ForEachObject(s->Root(), [&](const Object& o) {
        // PropertyByPid yields a null pointer for an unknown pid, which fails the expectation and
        // prints the pid in hex.
        for (uint16_t pid : o.Pids()) EXPECT_TRUE(s->Meta().PropertyByPid(pid)) << std::hex << pid;
    });
}

TEST_P(StoreFixtures, CopyReadsBackEqualAndClosed) {
    if (GetParam().empty()) GTEST_SKIP() << "fixtures absent";
    std::string err;
    auto s = OpenFile(GetParam(), &err);
    ASSERT_TRUE(s) << err;
    Bytes bytes;
    SaveOptions opt;
    // The copy keeps 512-byte sectors when the source has them; any other source size is written
    // as 4096. The check after reopening compares with this choice, not with the source.
    opt.sectorSize = s->SourceSectorSize() == 512 ? 512 : 4096;
    ASSERT_TRUE(s->SaveToMemory(bytes, &err, opt)) << err;
    auto back = Store::OpenMemory(std::move(bytes), &err);
    ASSERT_TRUE(back) << err;
    EXPECT_EQ(back->SourceSectorSize(), opt.sectorSize);
    // A fresh open of the original: saving may complete the MetaDictionary in place.
    auto orig = OpenFile(GetParam(), &err);
    std::string why;
    // The empty start path makes a reported difference begin at the root, as in "/4401".
    EXPECT_TRUE(SameObject(orig->Root(), back->Root(), why, "")) << why;
    EXPECT_EQ(back->ReferencedProperties(), orig->ReferencedProperties());
    auto problems = ClosureProblems(*back);
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems, first: " << problems.front();
    WalkStats st = WalkAll(*back);
    EXPECT_EQ(st.unresolved, 0u);
    EXPECT_TRUE(st.problems.empty());
}

std::vector<fs::path> Params() {
    auto v = GoodFixtures();
    // With no fixtures the list gets one empty path, so the suite still has a test that reports
    // itself as skipped. An empty list would leave the suite uninstantiated, which GoogleTest
    // reports as a failure unless it is allowed.
    if (v.empty()) v.push_back(fs::path());
    return v;
}

// GoogleTest accepts only letters, digits and underscores in a test name, so other characters of
// the stem become underscores: "a-b.c.aaf" has the stem "a-b.c" and gives "a_b_c". Names must also
// be unique in the suite, so two fixtures may not have stems that map to the same name.
std::string Name(const ::testing::TestParamInfo<fs::path>& info) {
    std::string n = info.param.empty() ? "none" : info.param.stem().string();
    for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(All, StoreFixtures, ::testing::ValuesIn(Params()), Name);

TEST(StoreFixturesFacts, KnownQuirksAndExtensions) {
    fs::path mc = fs::path(FixturesDir()) / "real/MC_Audio_Levels.aaf";
    if (!fs::exists(mc)) GTEST_SKIP() << "fixtures absent";
    std::string err;
    auto s = OpenFile(mc, &err);
    ASSERT_TRUE(s) << err;
    const MetaDict& m = s->Meta();
    // Dynamic-pid extension properties are mapped through the file's definitions.
    const PropertyDef* attrs = m.Property(AUID::Of("60958183-47b1-11d4-a01c-0004ac969f50"));
    ASSERT_TRUE(attrs);
    EXPECT_EQ(attrs->name, u"MobAttributeList");
    // The pid may differ from file to file, so the definition is found by its AUID first; the
    // lookup by pid must then lead back to the very same definition object.
    EXPECT_GE(attrs->pid, 0x8000);
    EXPECT_EQ(m.PropertyByPid(attrs->pid), attrs);
    // OperationGroup::Parameters is a set keyed by the parameter definition.
    size_t groups = 0;
    ForEachObject(s->Root(), [&](const Object& o) {
        // The pid alone does not select the objects: the class is checked too, and the rest of the
        // walk passes by.
        if (!o.Has(pids::kOperationGroupParameters) || !o.IsA(AUID::Of("0d010101-0101-0a00-060e-2b3402060101"))) return;
        ++groups;
        EXPECT_EQ(o.FormOf(pids::kOperationGroupParameters), StoredForm::StrongRefSet);
        EXPECT_EQ(o.SetKeyPid(pids::kOperationGroupParameters), pids::kDefIdentification);
        for (size_t i = 0; i < o.Count(pids::kOperationGroupParameters); ++i) {
            auto def = o.ElementAt(pids::kOperationGroupParameters, i)->Auid(pids::kParameterDefinition);
            // A failed ASSERT returns from the lambda only, so the walk goes on with the next
            // object.
            ASSERT_TRUE(def);
            // The stored key must be the encoded form of the element's own definition AUID; a
            // lookup with that AUID then has to return the same element, compared by pointer.
            EXPECT_EQ(o.ElementKey(pids::kOperationGroupParameters, i), Encode(*def));
            EXPECT_EQ(o.FindInSet(pids::kOperationGroupParameters, *def), o.ElementAt(pids::kOperationGroupParameters, i));
        }
    });
    // Without this count the checks above would pass unnoticed on a walk that met no such object.
    EXPECT_GT(groups, 0u);
    // Class ancestry through the file: a CompositionMob is a Mob; the Mob set finds by MobID.
    Object* content = s->Content();
    ASSERT_GT(content->Count(pids::kContentMobs), 0u);
    Object* mob = content->ElementAt(pids::kContentMobs, 0);
    EXPECT_TRUE(mob->IsA(AUID::Of("0d010101-0101-3400-060e-2b3402060101")));
    EXPECT_EQ(content->FindInSet(pids::kContentMobs, *mob->MobId(0x4401)), mob);
}

TEST(StoreFixturesFacts, EmbeddedEssenceStreamReads) {
    fs::path pt = fs::path(FixturesDir()) / "real/PT_PCM_Internal.aaf";
    if (!fs::exists(pt)) GTEST_SKIP() << "fixtures absent";
    std::string err;
    auto s = OpenFile(pt, &err);
    ASSERT_TRUE(s) << err;
    Object* content = s->Content();
    ASSERT_EQ(content->Count(pids::kContentEssenceData), 1u);
    Object* ed = content->ElementAt(pids::kContentEssenceData, 0);
    DataStream* data = ed->Stream(0x2702);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->Size(), 64000u);
    uint8_t buf[100];
    size_t got = 0;
    // The stream holds 64000 bytes, so a read of 100 from 63950 gets the last 50 and still
    // succeeds.
    ASSERT_TRUE(data->Read(63950, buf, sizeof buf, &got));
    EXPECT_EQ(got, 50u);
    // A read that starts exactly at the end is a success with no bytes, not an error.
    ASSERT_TRUE(data->Read(64000, buf, sizeof buf, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(content->FindInSet(pids::kContentEssenceData, *ed->MobId(0x2701)), ed);
}

} // namespace

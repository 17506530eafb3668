// The master-mob pass with AddSources on a helper thread: the hand-over keeps the order, passes a
// failure of the hook back, and the pass reads, logs and stops at a cancel as it does in line.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "ReaderFileBuilder.h"
#include "ReaderRecorder.h"
#include "Reader/SourceHandOver.h"

using namespace readertest;

namespace {

// Sources constructed minus sources destroyed. It is atomic because a source can be made on the
// test thread and deleted on the helper thread. The hand-over tests expect it back at 0: above 0
// means a leak, below 0 a double delete.
std::atomic<int> gAlive{0};

struct CountedSource : AAF::Source {
    explicit CountedSource(int n) : number(n) { ++gAlive; }
    ~CountedSource() override { --gAlive; }
    int number;
};

// The cast is unchecked, so this may be used on lists of CountedSource only, as the SourceHandOver
// tests push them.
int Number(const AAF::Source* s) { return static_cast<const CountedSource*>(s)->number; }

// A file of master mobs of every kind the pass treats differently, in a known order.
void WriteMixedFile(const fs::path& path, int plain)
{
    FileBuilder b(U16(path.string()));
    // Master mob ids run up from 1 and file mob ids from 100, both in one byte. The masters take
    // plain + 3 ids, so plain must stay at 96 or below to keep the ranges apart; 60 gives 1 to 63
    // and 100 to 159.
    uint8_t n = 1;
    for (int i = 0; i < plain; ++i) {
        const bool picture = i % 3 == 0;
        aafMobID_t file = b.FileMob(uint8_t(100 + i), picture ? kAAFDataDef_Picture : kAAFDataDef_Sound,
                                    u"file:///nonexistent/clip" + U16(std::to_string(i)) + (picture ? u".mxf" : u".wav"));
        SlotSpec s;
        s.dataDef = picture ? kAAFDataDef_Picture : kAAFDataDef_Sound;
        s.target = file;
        if (i % 5 == 1) {
            SlotSpec second = s;
            second.slotID = 2;
            b.MasterMob(n++, u"Pair " + U16(std::to_string(i)), {s, second});
        } else {
            b.MasterMob(n++, u"Clip " + U16(std::to_string(i)), {s});
        }
        // The special mobs stand in the middle, so that a pass that stumbles over them shows it in
        // the plain mobs that follow. With plain at 60 they come right after Clip 30.
        if (i == plain / 2) {
            // A master mob whose source mob is not in the file, and one with fillers only.
            SlotSpec lost;
            lost.target = FileBuilder::ID(250);
            b.MasterMob(n++, u"Lost", {lost});
            auto empty = b.Make<IAAFMasterMob>(kAAFClassID_MasterMob);
            empty->SetMobID(FileBuilder::ID(n++));
            empty->SetName(u"Fillers");
            b.AddSlot(empty.get(), 1, FileBuilder::Seg(b.Filler(kAAFDataDef_Sound, 100)));
            ASSERT_EQ(b.header->AddMob(empty.get()), AAFRESULT_SUCCESS);
            auto grouped = b.Make<IAAFMasterMob>(kAAFClassID_MasterMob);
            grouped->SetMobID(FileBuilder::ID(n++));
            grouped->SetName(u"Grouped");
            auto group = b.Make<IAAFEssenceGroup>(kAAFClassID_EssenceGroup);
            group->SetDataDef(b.DataDef(kAAFDataDef_Sound).get());
            group->SetLength(100);
            group->AppendChoice(FileBuilder::Seg(b.Clip(kAAFDataDef_Sound, 100, file)).get());
            b.AddSlot(grouped.get(), 1, FileBuilder::Seg(group));
            ASSERT_EQ(b.header->AddMob(grouped.get()), AAFRESULT_SUCCESS);
        }
    }
    b.Save();
}

// What the hook saw, one line per call.
std::vector<std::string> Calls(const RecordingImporter& r)
{
    // The two runs hold different source objects, so they are compared by content. Sources of one
    // call share a line, which makes the grouping into lists count as well as the order.
    std::vector<std::string> out;
    for (const auto& call : r.sourceCalls) {
        std::string line;
        for (const AAF::Source* s : call)
            line += U8(s->GetName()) + "#" + U8(s->GetIDText()) + ":" + U8(s->GetMediaPath()) + ":" +
                    std::to_string(s->GetChannelCount()) + (s->HasVideo() ? "v" : "") + (s->HasAudio() ? "a" : "") + " ";
        out.push_back(line);
    }
    return out;
}

} // namespace

TEST(SourceHandOver, KeepsTheOrderAndPassesBackAFailureOfTheHook)
{
    struct Case {
        size_t capacity;
        int lists;
        int failAt; // -1: the hook never fails
    };
    // The first two cases push more lists than the capacity. The last pushes 40 against a capacity
    // of 256, so its failure may surface no earlier than Finish.
    for (const Case c : {Case{1, 50, -1}, Case{256, 300, -1}, Case{2, 40, 7}, Case{256, 40, 0}}) {
        SCOPED_TRACE(testing::Message() << "capacity " << c.capacity << ", failing at " << c.failAt);
        std::vector<int> seen;
        std::vector<AAF::Source*> kept;
        std::thread::id hookThread;
        bool thrown = false;
        {
            AAF::SourceHandOver handOver(
                [&](const std::vector<AAF::Source*>& list) {
                    hookThread = std::this_thread::get_id();
                    kept.insert(kept.end(), list.begin(), list.end()); // the hook's, also when it fails
                    if (Number(list.front()) == c.failAt)
                        throw std::runtime_error("hook failed");
                    seen.push_back(Number(list.front()));
                },
                c.capacity);
            for (int i = 0; i < c.lists && !thrown; ++i) {
                auto* s = new CountedSource(i);
                try {
                    handOver.Push({s});
                } catch (const std::runtime_error&) {
                    delete s; // a refused list stays the caller's
                    thrown = true;
                }
            }
            // The failure can come out of Push or out of Finish, depending on how far the hook has
            // got, so both are caught and set the same flag.
            try {
                handOver.Finish();
            } catch (const std::runtime_error&) {
                thrown = true;
            }
        }
        EXPECT_EQ(thrown, c.failAt >= 0);
        // The failing list is not recorded in seen: failAt 7 leaves 0 to 6, seven entries, and
        // failAt 0 leaves none.
        const int expected = c.failAt >= 0 ? c.failAt : c.lists;
        ASSERT_EQ(seen.size(), size_t(expected));
        for (int i = 0; i < expected; ++i)
            EXPECT_EQ(seen[size_t(i)], i);
        // With a single hardware thread no separate thread is asked for. A default id would mean
        // that the hook was not called.
        if (std::thread::hardware_concurrency() > 1 && hookThread != std::thread::id()) {
            EXPECT_NE(hookThread, std::this_thread::get_id());
        }
        // Lists that reached the hook are its own; those queued after a failure were deleted.
        for (AAF::Source* s : kept)
            delete s;
        EXPECT_EQ(gAlive.load(), 0);
    }
}

TEST(SourceHandOver, WhatIsQueuedReachesTheHookWithoutFinish)
{
    // Filled by the hook and read after the hand-over has left its scope, by which time its
    // destructor must have delivered all 20 lists.
    std::vector<int> seen;
    {
        AAF::SourceHandOver handOver([&](const std::vector<AAF::Source*>& list) {
            seen.push_back(Number(list.front()));
            delete list.front();
        });
        for (int i = 0; i < 20; ++i)
            handOver.Push({new CountedSource(i)});
    }
    ASSERT_EQ(seen.size(), 20u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(seen[size_t(i)], i);
    EXPECT_EQ(gAlive.load(), 0);
}

TEST(ReaderHandOver, SourcesLogAndChannelCountsAsInLine)
{
    if (!LayerReads())
        GTEST_SKIP() << "the AAF layer reports that reading is not implemented";
    TempDir dir;
    const fs::path file = dir.path / "mixed.aaf";
    WriteMixedFile(file, 60);
    // The in-line run is the reference; the second run differs from it in the apart flag alone.
    RecordingImporter inLine(file);
    ASSERT_TRUE(inLine.Run());
    RecordingImporter apart(file);
    apart.apart = true;
    ASSERT_TRUE(apart.Run());
    EXPECT_EQ(inLine.masterResult, 0);
    EXPECT_EQ(apart.masterResult, 0);
    // The 60 plain mobs give a call each, so a count above 60 shows that a special mob reached the
    // hook too.
    ASSERT_GT(inLine.sourceCalls.size(), 60u);
    EXPECT_EQ(Calls(apart), Calls(inLine));
    EXPECT_EQ(apart.log, inLine.log);
    EXPECT_NE(inLine.log.find("\"Fillers\""), std::string::npos) << inLine.log;
    EXPECT_NE(inLine.log.find("EssenceGroup was found in MasterMob (MobName: \"Grouped\""), std::string::npos);
    EXPECT_EQ(apart.GetChannelCountMap(), inLine.GetChannelCountMap());
    if (std::thread::hardware_concurrency() > 1) {
        for (std::thread::id t : apart.hookThreads)
            EXPECT_NE(t, std::this_thread::get_id());
    }
}

TEST(ReaderHandOver, CancelStopsThePassBeforeTheNextMob)
{
    if (!LayerReads())
        GTEST_SKIP() << "the AAF layer reports that reading is not implemented";
    TempDir dir;
    const fs::path file = dir.path / "mixed.aaf";
    WriteMixedFile(file, 30);
    for (bool apart : {false, true}) {
        SCOPED_TRACE(apart ? "apart" : "in line");
        RecordingImporter r(file);
        r.apart = apart;
        std::atomic<int> asked{0};
        r.SetCancelCheck([&] { return ++asked > 5; }); // five mobs, then the cancel
        ASSERT_TRUE(r.OpenFile());
        EXPECT_EQ(r.ReadMasterMobs(), 0);
        r.CloseFile();
        // Five answers of no and one of yes: the check is not asked again once it has said yes,
        // and a cancelled pass still returns 0, not an error.
        EXPECT_EQ(asked.load(), 6);
        // Lists read before the cancel must have arrived in both modes. They are Clip 0, Pair 1,
        // Clip 2, Clip 3 and Clip 4, since i % 5 == 1 makes a pair.
        ASSERT_EQ(r.sourceCalls.size(), 5u);
        EXPECT_EQ(U8(r.sourceCalls.back().front()->GetName()), "Clip 4");
    }
}

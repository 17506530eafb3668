// Scope look-ups and pulldown positions over objects of the AAF layer.
#include "Model/ScopeStack.h"
#include "Model/TimeConversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "AAFStore/AAF.h"
#include "Platform/kvoString.h"

namespace {

using namespace aafstore;
namespace fs = std::filesystem;

// A new (unsaved) file to make objects in.
struct Scratch {
    // The destructor closes the file while these pointers are still held; they are released
    // afterwards, in reverse order of declaration.
    Ptr<IAAFFile> file;
    Ptr<IAAFHeader> header;
    Ptr<IAAFDictionary> dict;
    Ptr<IAAFDataDef> picture;
    // A constructor cannot use ASSERT, so a failed open is recorded and leaves dict null. Tests
    // therefore check dict before they make anything.
    Scratch()
    {
        // Static because id stores a pointer to it, which then stays valid after the constructor
        // has returned.
        static aafProductVersion_t version{1, 0, 0, 0, kAAFVersionUnknown};
        aafProductIdentification_t id;
        id.companyName = u"Test";
        id.productName = u"Model test";
        id.productVersionString = u"1.0";
        id.productVersion = &version;
        // The process id keeps test programs running at the same time from sharing a file.
        const fs::path path = fs::temp_directory_path() /
                              ("model-layer-" + std::to_string(::getpid()) + ".aaf");
        // Clears a leftover of the same name, as the call below is meant to create a new file.
        fs::remove(path);
        const auto u16 = kvocore::utility::UTF8ToUTF16(path.string());
        EXPECT_EQ(AAFFileOpenNewModify(u16.c_str(), 0, &id, &file), AAFRESULT_SUCCESS);
        if (!file)
            return;
        EXPECT_EQ(file->GetHeader(&header), AAFRESULT_SUCCESS);
        EXPECT_EQ(header->GetDictionary(&dict), AAFRESULT_SUCCESS);
        EXPECT_EQ(dict->LookupDataDef(kAAFDataDef_Picture, &picture), AAFRESULT_SUCCESS);
    }
    ~Scratch()
    {
        if (file)
            file->Close();
    }
    // Needs a valid dict, and T has to be an interface that the class cls offers. The object comes
    // back without its own Initialize having been called.
    template <class T> Ptr<T> Make(const aafUID_t& cls)
    {
        Ptr<T> p;
        EXPECT_EQ(dict->CreateInstance(cls, &p), AAFRESULT_SUCCESS);
        return p;
    }
    // The length serves as the clip's label: the tests give each clip a different one and
    // recognise a resolved segment by it.
    Ptr<IAAFSegment> Clip(aafLength_t length)
    {
        auto c = Make<IAAFSourceClip>(kAAFClassID_SourceClip);
        aafSourceRef_t ref;
        ref.sourceSlotID = 1;
        ref.startTime = 0;
        EXPECT_EQ(c->Initialize(picture.get(), length, ref), AAFRESULT_SUCCESS);
        return c.As<IAAFSegment>();
    }
    // scope counts outwards from the innermost scope, and slot counts backwards from the slot
    // being read.
    Ptr<IAAFScopeReference> Reference(aafUInt32 scope, aafUInt32 slot)
    {
        auto r = Make<IAAFScopeReference>(kAAFClassID_ScopeReference);
        EXPECT_EQ(r->Initialize(picture.get(), scope, slot), AAFRESULT_SUCCESS);
        return r;
    }
};

// Gives -1 for a null segment, so a reference that fails to resolve shows up as a wrong length
// instead of a crash.
aafLength_t LengthOf(const Ptr<IAAFSegment>& segment)
{
    aafLength_t length = -1;
    if (segment) {
        EXPECT_EQ(segment.As<IAAFComponent>()->GetLength(&length), AAFRESULT_SUCCESS);
    }
    return length;
}

TEST(AAFLayerCalls, ScopeReferencesResolveInMobsAndNestedScopes)
{
    Scratch s;
    ASSERT_TRUE(s.dict);
    auto mob = s.Make<IAAFCompositionMob>(kAAFClassID_CompositionMob);
    ASSERT_EQ(mob->Initialize(u"Comp"), AAFRESULT_SUCCESS);
    // Slot ids run from 1 but positions in the stack from 0: positions 0, 1 and 2 have lengths 10,
    // 20 and 30.
    for (aafSlotID_t i = 1; i <= 3; ++i)
        ASSERT_EQ(mob->AppendNewTimelineSlot(aafRational_t{25, 1}, s.Clip(10 * i).get(), i, u"V", 0, nullptr),
                  AAFRESULT_SUCCESS);
    auto nested = s.Make<IAAFNestedScope>(kAAFClassID_NestedScope);
    ASSERT_EQ(nested->AppendSegment(s.Clip(7).get()), AAFRESULT_SUCCESS);
    ASSERT_EQ(nested->AppendSegment(s.Clip(8).get()), AAFRESULT_SUCCESS);

    ScopeStack stack;
    EXPECT_FALSE(stack.ResolveScopeReference(s.Reference(0, 1).get()));  // outside any scope
    {
        // Pushes the mob for the length of this block and starts at position 0, so two advances
        // lead to position 2.
        ScopeStackGuard mobScope(stack, static_cast<IAAFMob*>(mob.get()));
        stack.AdvanceSlot();
        stack.AdvanceSlot();  // reading slot 2 (length 30)
        // Position 2 - 1 = 1, hence length 20; two back gives position 0 and length 10, and three
        // back would fall before the first slot.
        EXPECT_EQ(LengthOf(stack.ResolveScopeReference(s.Reference(0, 1).get())), 20);
        EXPECT_EQ(LengthOf(stack.ResolveScopeReference(s.Reference(0, 2).get())), 10);
        EXPECT_FALSE(stack.ResolveScopeReference(s.Reference(0, 3).get()));
        EXPECT_FALSE(stack.ResolveScopeReference(s.Reference(0, 0).get()));  // itself
        {
            ScopeStackGuard inner(stack, nested.get());
            stack.AdvanceSlot();  // reading the nested scope's segment 1
            EXPECT_EQ(LengthOf(stack.ResolveScopeReference(s.Reference(0, 1).get())), 7);
            // Scope 1 skips the nested scope and counts from the mob's own position, still 2: 2 -
            // 2 = 0, hence length 10.
            EXPECT_EQ(LengthOf(stack.ResolveScopeReference(s.Reference(1, 2).get())), 10);
            EXPECT_FALSE(stack.ResolveScopeReference(s.Reference(1, 0).get()));
            // Two scopes are open, numbered 0 and 1, so scope 2 does not exist.
            EXPECT_FALSE(stack.ResolveScopeReference(s.Reference(2, 1).get()));
        }
        // The inner guard has popped its entry, leaving the mob as the one entry. Position 2 is
        // its last slot, and 3 lies past the end.
        EXPECT_EQ(LengthOf(ScopeStack::SegmentAt(stack.GetEntry(0).owner.get(), 2)), 30);
        EXPECT_FALSE(ScopeStack::SegmentAt(stack.GetEntry(0).owner.get(), 3));
    }
    EXPECT_TRUE(stack.IsEmpty());
    // An owner that is neither a mob nor a nested scope has no segments.
    EXPECT_FALSE(ScopeStack::SegmentAt(s.Clip(5).As<IAAFObject>().get(), 0));
}

// One pulldown object is changed step by step, so each check depends on the kind and direction set
// before it.
TEST(AAFLayerCalls, PulldownPositions)
{
    Scratch s;
    ASSERT_TRUE(s.dict);
    auto pd = s.Make<IAAFPulldown>(kAAFClassID_Pulldown);
    ASSERT_EQ(pd->SetPulldownKind(kAAFTwoThreePD), AAFRESULT_SUCCESS);
    ASSERT_EQ(pd->SetPulldownDirection(kAAFFilmToTapeSpeed), AAFRESULT_SUCCESS);
    // Two-three pulldown spreads 4 film frames over 5 tape frames; the opposite direction takes 5
    // back to 4.
    EXPECT_EQ(ApplyPulldown(4, pd.get()), 5);
    ASSERT_EQ(pd->SetPulldownDirection(kAAFTapeToFilmSpeed), AAFRESULT_SUCCESS);
    EXPECT_EQ(ApplyPulldown(5, pd.get()), 4);
    ASSERT_EQ(pd->SetPulldownKind(kAAFPALPD), AAFRESULT_SUCCESS);
    // This kind is not converted, and -1 reports that instead of returning the position unchanged.
    EXPECT_EQ(ApplyPulldown(5, pd.get()), -1);
}

} // namespace

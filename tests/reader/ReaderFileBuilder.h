// Small AAF files for the reader's tests, written at run time through the layer's interfaces.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AAFStore/AAF.h"

namespace readertest {

using namespace aafstore;

// Ids made up for the tests, different from each other in the second field and the last byte.
// Group and Transition use kTestOpID unless told otherwise.
inline constexpr aafUID_t kTestOpID = {0x7e57c0de, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x01}};
inline constexpr aafUID_t kTestParamID = {0x7e57c0de, 0x0002, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x02}};
inline constexpr aafUID_t kTestCodecID = {0x7e57c0de, 0x0003, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 0x03}};
inline constexpr aafUID_t kSubclipBeginID = {0xAA24B657, 0xFCBB, 0x4921, {0x95, 0x1D, 0x3A, 0x20, 0x38, 0x39, 0x67, 0x22}};

// One slot of a master or source mob.
struct SlotSpec {
    // Length counts in units of rate: the defaults, 100 at 25/1, make 4 seconds. With channelIDs
    // empty, no channel ids are written to the clip.
    aafSlotID_t slotID = 1;
    aafUID_t dataDef = kAAFDataDef_Sound;
    aafMobID_t target{};   // the mob its source clip refers to
    aafSlotID_t targetSlot = 1;
    aafLength_t length = 100;
    aafRational_t rate{25, 1};
    aafUInt32 physical = 1;
    std::vector<aafUInt32> channelIDs;
};

// Builds one file from the sources up. FileMob and MasterMob add their mob to the header and
// return its id, which the next mob's clips refer to; a mob from Composition has to be given its
// slots with AddSlot and added by the caller. Save comes last, since it also closes the file.
// Failed calls are reported with EXPECT, so building goes on after them.
class FileBuilder {
public:
    Ptr<IAAFFile> file;
    Ptr<IAAFHeader> header;
    Ptr<IAAFDictionary> dict;

    explicit FileBuilder(const std::u16string& path, const char16_t* company = u"Test Company")
    {
        // Static because the identification holds a pointer to it, not a copy.
        static aafProductVersion_t version{1, 0, 0, 0, kAAFVersionUnknown};
        aafProductIdentification_t id;
        id.companyName = company;
        id.productName = u"Reader tests";
        id.productVersionString = u"1.0";
        id.productVersion = &version;
        EXPECT_EQ(AAFFileOpenNewModify(path.c_str(), 0, &id, &file), AAFRESULT_SUCCESS);
        // ASSERT macros cannot be used in a constructor, so a failed open is reported by EXPECT
        // and left by hand here, with header and dict still null.
        if (!file)
            return;
        EXPECT_EQ(file->GetHeader(&header), AAFRESULT_SUCCESS);
        EXPECT_EQ(header->GetDictionary(&dict), AAFRESULT_SUCCESS);
    }

    void Save()
    {
        EXPECT_EQ(file->Save(), AAFRESULT_SUCCESS);
        EXPECT_EQ(file->Close(), AAFRESULT_SUCCESS);
    }

    // Mob ids that enumerate in the order of n.
    static aafMobID_t ID(uint8_t n)
    {
        aafMobID_t id{};
        const uint8_t label[12] = {0x06, 0x0a, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x05, 0x01, 0x01, 0x0f, 0x20};
        std::memcpy(id.SMPTELabel, label, 12);
        id.length = 0x13;
        id.material.Data1 = n;
        id.material.Data2 = 0x7e57;
        return id;
    }

    Ptr<IAAFDataDef> DataDef(const aafUID_t& id)
    {
        Ptr<IAAFDataDef> d;
        EXPECT_EQ(dict->LookupDataDef(id, &d), AAFRESULT_SUCCESS);
        return d;
    }
    // T must be an interface that objects of class cls offer. If creation fails, the test is
    // marked as failed and the returned pointer is empty.
    template <class T> Ptr<T> Make(const aafUID_t& cls)
    {
        Ptr<T> p;
        EXPECT_EQ(dict->CreateInstance(cls, &p), AAFRESULT_SUCCESS);
        return p;
    }

    // start counts in the edit units of the slot referred to, len in those of the slot the clip
    // will stand in. A zero target with slot 0 ends the chain of sources.
    Ptr<IAAFSourceClip> Clip(const aafUID_t& dd, aafLength_t len, const aafMobID_t& target, aafSlotID_t slot = 1,
                             aafPosition_t start = 0)
    {
        auto c = Make<IAAFSourceClip>(kAAFClassID_SourceClip);
        aafSourceRef_t ref;
        ref.sourceID = target;
        ref.sourceSlotID = slot;
        ref.startTime = start;
        EXPECT_EQ(c->Initialize(DataDef(dd).get(), len, ref), AAFRESULT_SUCCESS);
        return c;
    }
    Ptr<IAAFFiller> Filler(const aafUID_t& dd, aafLength_t len)
    {
        auto f = Make<IAAFFiller>(kAAFClassID_Filler);
        EXPECT_EQ(f->Initialize(DataDef(dd).get(), len), AAFRESULT_SUCCESS);
        return f;
    }
    // Components play one after another in the order of the vector.
    Ptr<IAAFSequence> Sequence(const aafUID_t& dd, std::vector<Ptr<IAAFComponent>> components)
    {
        auto s = Make<IAAFSequence>(kAAFClassID_Sequence);
        EXPECT_EQ(s->Initialize(DataDef(dd).get()), AAFRESULT_SUCCESS);
        for (auto& c : components)
            EXPECT_EQ(s->AppendComponent(c.get()), AAFRESULT_SUCCESS);
        return s;
    }
    // Makes the definition on first use and returns the registered one from then on. The data
    // definition given with the first call stays: a later call with the same id and another dd
    // gets the first one's.
    Ptr<IAAFOperationDef> OperationDef(const aafUID_t& id, const aafUID_t& dd)
    {
        Ptr<IAAFOperationDef> od;
        if (dict->LookupOperationDef(id, &od) >= 0)
            return od;
        od = Make<IAAFOperationDef>(kAAFClassID_OperationDefinition);
        // The id must be set before registering, since it is what the look-up above finds the
        // definition by.
        EXPECT_EQ(od.As<IAAFDefObject>()->Initialize(id, u"Test Effect", u"Test Effect"), AAFRESULT_SUCCESS);
        EXPECT_EQ(dict->RegisterOperationDef(od.get()), AAFRESULT_SUCCESS);
        od->SetNumberInputs(1);
        od->SetDataDef(DataDef(dd).get());
        return od;
    }
    // Inputs keep the order of the vector. Nesting effects means passing one group, turned into a
    // segment with Seg, as the input of the next.
    Ptr<IAAFOperationGroup> Group(const aafUID_t& dd, aafLength_t len, std::vector<Ptr<IAAFSegment>> inputs,
                                  const aafUID_t& op = kTestOpID)
    {
        auto g = Make<IAAFOperationGroup>(kAAFClassID_OperationGroup);
        EXPECT_EQ(g->Initialize(DataDef(dd).get(), len, OperationDef(op, dd).get()), AAFRESULT_SUCCESS);
        for (auto& in : inputs)
            EXPECT_EQ(g->AppendInputSegment(in.get()), AAFRESULT_SUCCESS);
        return g;
    }
    Ptr<IAAFTransition> Transition(const aafUID_t& dd, aafLength_t len, aafPosition_t cut)
    {
        // A transition carries its effect as an operation group. This one has the transition's own
        // length and no inputs, as the material comes from the neighbours in the sequence.
        auto og = Make<IAAFOperationGroup>(kAAFClassID_OperationGroup);
        EXPECT_EQ(og->Initialize(DataDef(dd).get(), len, OperationDef(kTestOpID, dd).get()), AAFRESULT_SUCCESS);
        auto t = Make<IAAFTransition>(kAAFClassID_Transition);
        EXPECT_EQ(t->Initialize(DataDef(dd).get(), len, cut, og.get()), AAFRESULT_SUCCESS);
        return t;
    }
    // start is a frame count at fps, not a time: 90000 at 25 is one hour. The count is non-drop.
    Ptr<IAAFTimecode> Timecode(aafLength_t len, aafFrameOffset_t start, aafUInt16 fps)
    {
        auto t = Make<IAAFTimecode>(kAAFClassID_Timecode);
        aafTimecode_t tc;
        tc.startFrame = start;
        tc.drop = kAAFTcNonDrop;
        tc.fps = fps;
        EXPECT_EQ(t->Initialize(len, &tc), AAFRESULT_SUCCESS);
        return t;
    }

    // A file source mob with a PCM (sound) or CDCI (picture) descriptor and, when locator is not
    // empty, a network locator (or a text locator first).
    aafMobID_t FileMob(uint8_t n, const aafUID_t& dd, const std::u16string& locator, bool textLocatorFirst = false,
                       bool withDescriptor = true)
    {
        auto mob = Make<IAAFSourceMob>(kAAFClassID_SourceMob);
        EXPECT_EQ(mob->SetMobID(ID(n)), AAFRESULT_SUCCESS);
        mob->SetName(u"file");
        if (withDescriptor) {
            Ptr<IAAFFileDescriptor> fd;
            // Picture gets a CDCI descriptor, any other data definition a PCM one. Both end up as
            // a file descriptor, so rate, length and locators are set in one place below.
            if (dd == kAAFDataDef_Picture) {
                auto cdci = Make<IAAFCDCIDescriptor>(kAAFClassID_CDCIDescriptor);
                cdci->SetStoredView(576, 720);
                fd = cdci.As<IAAFFileDescriptor>();
            } else {
                auto pcm = Make<IAAFPCMDescriptor>(kAAFClassID_PCMDescriptor);
                // These values depend on each other: one channel of 16 bits makes blocks of 2
                // bytes, and 48000 blocks a second make 96000 bytes a second. Change them
                // together.
                pcm->SetChannelCount(1);
                pcm->SetQuantizationBits(16);
                pcm->SetAudioSamplingRate(aafRational_t{48000, 1});
                pcm->SetBlockAlign(2);
                pcm->SetAverageBPS(96000);
                fd = pcm.As<IAAFFileDescriptor>();
            }
            fd->SetSampleRate(aafRational_t{48000, 1});
            fd->SetLength(100);
            // Goes in ahead of the network locator, so a reader that takes the first locator for a
            // path gets the note's text instead.
            if (textLocatorFirst) {
                auto text = Make<IAAFTextLocator>(kAAFClassID_TextLocator);
                text->SetName(u"a note, not a path");
                EXPECT_EQ(fd->AppendLocator(text.get()), AAFRESULT_SUCCESS);
            }
            // With an empty locator the mob keeps its descriptor but names no file.
            if (!locator.empty()) {
                auto loc = Make<IAAFNetworkLocator>(kAAFClassID_NetworkLocator);
                EXPECT_EQ(loc->SetPath(locator.c_str()), AAFRESULT_SUCCESS);
                EXPECT_EQ(fd->AppendLocator(loc.get()), AAFRESULT_SUCCESS);
            }
            EXPECT_EQ(mob->SetEssenceDescriptor(fd.As<IAAFEssenceDescriptor>().get()), AAFRESULT_SUCCESS);
        }
        // The zero reference makes this mob the end of the chain; a file that comes from a tape
        // needs a clip on the tape mob here instead.
        auto clip = Clip(dd, 100, aafMobID_t{}, 0);
        EXPECT_EQ(mob->AppendNewTimelineSlot(aafRational_t{25, 1}, clip.get(), 1, u"", 0, nullptr), AAFRESULT_SUCCESS);
        EXPECT_EQ(header->AddMob(mob.get()), AAFRESULT_SUCCESS);
        return ID(n);
    }

    aafMobID_t MasterMob(uint8_t n, const std::u16string& name, const std::vector<SlotSpec>& slots)
    {
        auto mob = Make<IAAFMasterMob>(kAAFClassID_MasterMob);
        EXPECT_EQ(mob->SetMobID(ID(n)), AAFRESULT_SUCCESS);
        mob->SetName(name.c_str());
        for (const SlotSpec& s : slots) {
            // The source start is left at 0. s.target is not checked against the file, so a clip
            // may refer to a mob that is absent.
            auto clip = Clip(s.dataDef, s.length, s.target, s.targetSlot);
            if (!s.channelIDs.empty()) {
                EXPECT_EQ(clip->SetChannelIDs(aafUInt32(s.channelIDs.size()), s.channelIDs.data()), AAFRESULT_SUCCESS);
            }
            Ptr<IAAFTimelineMobSlot> slot;
            EXPECT_EQ(mob->AppendNewTimelineSlot(s.rate, clip.get(), s.slotID, u"", 0, &slot), AAFRESULT_SUCCESS);
            // EXPECT does not stop the method, so a failed append arrives here with an empty slot.
            if (slot)
                slot->SetPhysicalNum(s.physical);
        }
        EXPECT_EQ(header->AddMob(mob.get()), AAFRESULT_SUCCESS);
        return ID(n);
    }

    // The mob is not in the file yet: after adding its slots, the caller passes it to
    // header->AddMob.
    Ptr<IAAFCompositionMob> Composition(uint8_t n, const std::u16string& name)
    {
        auto comp = Make<IAAFCompositionMob>(kAAFClassID_CompositionMob);
        EXPECT_EQ(comp->Initialize(name.c_str()), AAFRESULT_SUCCESS);
        EXPECT_EQ(comp->SetMobID(ID(n)), AAFRESULT_SUCCESS);
        return comp;
    }
    // The segment's length and starts are read in units of rate, so 57600 is 1.2 s at 48000/1 but
    // 2304 s at 25/1.
    Ptr<IAAFTimelineMobSlot> AddSlot(IAAFMob* mob, aafSlotID_t id, const Ptr<IAAFSegment>& segment,
                                     aafRational_t rate = {25, 1}, aafUInt32 physical = 1)
    {
        Ptr<IAAFTimelineMobSlot> slot;
        EXPECT_EQ(mob->AppendNewTimelineSlot(rate, segment.get(), id, u"", 0, &slot), AAFRESULT_SUCCESS);
        if (slot)
            slot->SetPhysicalNum(physical);
        return slot;
    }
    // Slots and groups take segments, sequences take components. These give the same object under
    // the interface that is needed; they make no copy.
    template <class T> static Ptr<IAAFSegment> Seg(const Ptr<T>& p) { return p.template As<IAAFSegment>(); }
    template <class T> static Ptr<IAAFComponent> Comp(const Ptr<T>& p) { return p.template As<IAAFComponent>(); }
};

} // namespace readertest

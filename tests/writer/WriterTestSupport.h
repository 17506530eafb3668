// Helpers of the writer tests: an exporter of either form, model builders, the file written and
// read back through our own reader, and direct looks at the written objects through the layer.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AAFStore/AAF.h"
#include "Core/ConversionLog.h"
#include "Model/AAFClip.h"
#include "Model/AAFComposition.h"
#include "Model/AAFConstantParam.h"
#include "Model/AAFControlPoint.h"
#include "Model/AAFEffect.h"
#include "Reader/AAFImporter.h"
#include "Model/AAFMarker.h"
#include "Model/AAFTrack.h"
#include "Model/AAFTransition.h"
#include "Model/AAFVaryingParam.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFFootage.h"
#include "Model/TimeConversion.h"
#include "Model/TessAAFLayer.h"
#include "Model/TessAAFTrack.h"
#include "Model/TessAAFTransition.h"
#include "Writer/AAFExporter.h"
#include "Writer/AAFExporterMedia.h"
#include "support/TestFiles.h"
#include "support/TrackItems.h"

namespace writertest {

namespace fs = std::filesystem;
using kvocore::UTF16String;
using namespace aafstore;

using testsupport::Clips;
using testsupport::TempDir;
using testsupport::U16;
using testsupport::U8;

// Gives the writer tests what they need on both sides of a file. TestExporter writes in either
// form and keeps the messages it is given; the builders make small model objects from frame
// counts; ReadBack runs the importer and stores what it delivers; OpenedFile and the functions
// after it look at the stored objects directly. The path is to build a model, write and close the
// file, then open it by one of the last two routes. Builders that return a plain pointer leave
// ownership to the caller.
class TestExporter : public AAF::Exporter {
public:
    TestExporter(const fs::path& path, bool legacy, bool embed = false)
        : Exporter(U16(path.string()), Settings(legacy, embed)), mLegacy(legacy)
    {
        // messages is a member and comes to life after the base class, so it can be handed over
        // only here in the body.
        SetMessages(&messages);
    }
    bool IsLegacyFormat() override { return mLegacy; }

    struct Messages : AAF::ExportMessages {
        std::vector<UTF16String> shown;
        void ShowMessage(const UTF16String&, const UTF16String& text) override { shown.push_back(text); }
    } messages;

    bool Create()
    {
        aafProductVersion_t version{5, 0, 0, 0, kAAFVersionUnknown};
        aafProductIdentification_t id;
        id.companyName = u"Quarn";
        id.productName = u"Tessaron Pro";
        id.productVersionString = u"5.0";
        // id holds a pointer to the local version, which stays valid because CreateFile is called
        // before this function returns.
        id.productVersion = &version;
        return CreateFile(id);
    }

    using Exporter::AppendTimelineSlot;
    using Exporter::WriteTimecodeSlot;
    using Exporter::mTapeMobIDs;

private:
    // Static because it runs to make the base constructor's argument, before any member of this
    // object exists.
    static ExportSettings Settings(bool legacy, bool embed)
    {
        ExportSettings s;
        s.SetLegacyFormat(legacy);
        s.SetEmbedAudio(embed);
        return s;
    }
    bool mLegacy;
};

// ---- model builders ---------------------------------------------------------------------------------
inline std::unique_ptr<TessAAF::Footage> MakeFootage(const std::string& id, const std::string& name, bool video,
                                                     uint32_t channels, int64_t length = 250,
                                                     Rational rate = Rational{25, 1})
{
    auto f = std::make_unique<TessAAF::Footage>();
    f->SetIDText(U16(id));
    f->SetName(U16(name));
    f->SetHasVideo(video);
    // The channel count alone decides whether there is sound: 0 makes a source without audio. The
    // length is given in units of the frame rate, not in ticks.
    f->SetHasAudio(channels > 0);
    f->SetChannelCount(channels);
    f->SetLength(length);
    f->SetFrameRate(rate);
    f->SetSampleRate(Rational{48000, 1});
    f->SetDropFrame(false);
    f->SetWidth(720);
    f->SetHeight(576);
    return f;
}

// The model counts in ticks; the builders take frames at 25/1, the compositions' rate here.
inline int64_t Frames(int64_t frames) { return UnitsToTicks(frames, Rational{25, 1}); }

inline TessAAF::Layer* MakeClip(const std::string& source, int64_t start, int64_t length, int64_t sourceStart,
                                std::vector<uint32_t> channels = {}, uint32_t channelCount = 0)
{
    auto* l = new TessAAF::Layer();
    l->SetSourceID(U16(source));
    l->SetStart(Frames(start));
    l->SetLength(Frames(length));
    l->SetSourceStart(Frames(sourceStart));
    // Source length equal to timeline length means the clip plays at normal speed.
    l->SetSourceLength(Frames(length));
    l->SetChannelIDs(channels);
    l->SetChannelCount(channelCount);
    return l;
}

inline TessAAF::Transition* MakeTransition(int64_t start, int64_t length, const AUID& op)
{
    auto* t = new TessAAF::Transition();
    t->SetStart(Frames(start));
    t->TrackItem::SetLength(Frames(length));
    // The cut point is an offset into the transition, half its length by whole-number division: 20
    // gives 10, and 21 would give 10 too.
    t->SetCutPoint(Frames(length / 2));
    t->SetID(op);
    t->SetName(u"Dissolve");
    t->SetNumberInputs(2);
    return t;
}

inline std::unique_ptr<TessAAF::Composition> MakeComposition(const std::string& id, const std::string& name,
                                                             int64_t length, Rational rate = Rational{25, 1})
{
    auto c = std::make_unique<TessAAF::Composition>();
    c->SetID(U16(id));
    c->SetName(U16(name));
    c->SetEditRate(rate);
    // The length is counted at the given rate, while MakeClip counts at 25/1 whatever the
    // composition's rate, so the two count alike only at 25/1.
    c->SetLength(UnitsToTicks(length, rate));
    c->SetDropFrame(false);
    return c;
}

inline AAF::Effect* MakeEffect(const AUID& op, const std::string& name, uint32_t inputs = 1, uint32_t timeWarp = 0)
{
    auto* e = new AAF::Effect();
    e->SetID(op);
    e->SetName(U16(name));
    e->SetNumberInputs(inputs);
    e->SetIsTimeWarp(timeWarp);
    return e;
}

inline AAF::ConstantParam* MakeRational(const AUID& def, const std::string& name, int32_t n, int32_t d)
{
    auto* p = new AAF::ConstantParam();
    p->SetParameterDefID(def);
    p->SetValueTypeID(kRationalTypeID);
    p->SetName(U16(name));
    p->SetRationalValue(n, d);
    return p;
}

// ---- reading back through our reader ------------------------------------------------------------------
class ReadBack : public AAF::Importer {
public:
    explicit ReadBack(const fs::path& path) : Importer(U16(path.string())) {}
    std::unique_ptr<AAF::Source> NewSource() override { return std::make_unique<TessAAF::Footage>(); }
    void AddSources(const std::vector<AAF::Source*>& s) override
    {
        // The pointers are noted before the base class gets the list, so that tests can find
        // sources by name. They are plain pointers, and the code of ReadBack does not delete them.
        sources.insert(sources.end(), s.begin(), s.end());
        Importer::AddSources(s);
    }
    bool Run()
    {
        // The conversion log is shared, not held by this object, so it is emptied first; the copy
        // taken at the end then starts with this run.
        TessAAF::ClearConversionLog();
        bool opened = OpenFile();
        masterResult = ReadMasterMobs();
        // Compositions are read only after the master mobs succeeded. Otherwise compositionResult
        // keeps its 0, so masterResult has to be looked at first.
        if (masterResult >= 0)
            compositionResult = ReadCompositions();
        CloseFile();
        log = U8(TessAAF::ConversionLog());
        return opened;
    }
    const AAF::Composition* Composition(const std::string& name) const
    {
        for (const AAF::Composition* c : GetCompositions())
            if (U8(c->GetName()) == name)
                return c;
        return nullptr;
    }
    const AAF::Source* SourceNamed(const std::string& name) const
    {
        for (const AAF::Source* s : sources)
            if (U8(s->GetName()) == name)
                return s;
        return nullptr;
    }
    std::vector<AAF::Source*> sources;
    int32_t masterResult = 0, compositionResult = 0;
    std::string log;
};

// ---- looking at the written objects through the layer ------------------------------------------------
struct OpenedFile {
    Ptr<IAAFFile> file;
    Ptr<IAAFHeader> header;
    explicit OpenedFile(const fs::path& p)
    {
        // If the file cannot be opened, header stays null, and Mobs and Mob need it set.
        if (AAFFileOpenExistingRead(U16(p.string()).c_str(), 0, &file) >= 0)
            (void)file->GetHeader(&header);
    }
    ~OpenedFile()
    {
        // The header is let go before the file is closed, so this object holds nothing inside the
        // file by then.
        header = nullptr;
        if (file)
            (void)file->Close();
    }
    std::vector<Ptr<IAAFMob>> Mobs(aafMobKind_t kind) const
    {
        std::vector<Ptr<IAAFMob>> out;
        aafSearchCrit_t crit;
        crit.searchTag = kAAFByMobKind;
        crit.tags.mobKind = kind;
        Ptr<IEnumAAFMobs> e;
        if (header->GetMobs(&crit, &e) < 0)
            return out;
        Ptr<IAAFMob> m;
        while (e->NextOne(&m) == AAFRESULT_SUCCESS)
            out.push_back(m);
        return out;
    }
    Ptr<IAAFMob> Mob(const MobID& id) const
    {
        aafMobID_t mid;
        // MobID and aafMobID_t are separate types, so the bytes are copied across; this relies on
        // both having the same layout.
        std::memcpy(static_cast<void*>(&mid), &id, sizeof mid);
        Ptr<IAAFMob> m;
        (void)header->LookupMob(mid, &m);
        // The lookup's result is dropped, so callers tell a missing mob by the pointer, which
        // starts as null.
        return m;
    }
};

inline std::string MobName(IAAFMob* mob)
{
    aafUInt32 n = 0;
    mob->GetNameBufLen(&n);
    // The buffer length is in bytes and counts the terminator: "Cut" needs 8 bytes, hence 4 units.
    // Building the result from c_str() drops the terminator again.
    std::u16string s(n / 2, u'\0');
    mob->GetName(s.data(), n);
    return U8(std::u16string(s.c_str()));
}

inline std::string SlotName(IAAFMobSlot* slot)
{
    aafUInt32 n = 0;
    slot->GetNameBufLen(&n);
    std::u16string s(n / 2, u'\0');
    slot->GetName(s.data(), n);
    return U8(std::u16string(s.c_str()));
}

inline std::vector<Ptr<IAAFMobSlot>> Slots(IAAFMob* mob)
{
    std::vector<Ptr<IAAFMobSlot>> out;
    aafNumSlots_t n = 0;
    mob->CountSlots(&n);
    for (aafUInt32 i = 0; i < n; ++i) {
        Ptr<IAAFMobSlot> s;
        mob->GetSlotAt(i, &s);
        out.push_back(s);
    }
    return out;
}

inline aafSlotID_t SlotID(IAAFMobSlot* slot)
{
    aafSlotID_t id = 0;
    slot->GetSlotID(&id);
    return id;
}

inline aafUInt32 Physical(IAAFMobSlot* slot)
{
    aafUInt32 n = 0;
    // The physical number is optional, and 0 could be a stored value, so a missing one is shown by
    // the largest value instead.
    if (slot->GetPhysicalNum(&n) < 0)
        return 0xFFFFFFFF;
    return n;
}

// Null both when the slot has no segment and when the segment is of another kind, so the result
// can be tested directly in an if.
template <class T> Ptr<T> SegmentAs(IAAFMobSlot* slot)
{
    Ptr<IAAFSegment> seg;
    slot->GetSegment(&seg);
    Ptr<T> r;
    if (seg)
        (void)seg->QueryInterface(T::kIID, r.outv());
    return r;
}

// The source clip of a file or master mob slot (a plain source clip, or under a pulldown).
inline Ptr<IAAFSourceClip> SlotSourceClip(IAAFMobSlot* slot)
{
    if (auto c = SegmentAs<IAAFSourceClip>(slot))
        return c;
    // Looks one level down only: a pulldown whose input is something other than a source clip
    // gives null.
    if (auto p = SegmentAs<IAAFPulldown>(slot)) {
        Ptr<IAAFSegment> in;
        p->GetInputSegment(&in);
        Ptr<IAAFSourceClip> c;
        if (in)
            (void)in->QueryInterface(IAAFSourceClip::kIID, c.outv());
        return c;
    }
    return {};
}

inline aafSourceRef_t Ref(IAAFSourceClip* clip)
{
    // clip must not be null, so test the result of SlotSourceClip before passing it on.
    aafSourceRef_t r;
    clip->GetSourceReference(&r);
    return r;
}

inline Ptr<IAAFEssenceDescriptor> Descriptor(IAAFMob* mob)
{
    // Only source mobs carry a descriptor; for a master or composition mob the query fails and the
    // result is null.
    Ptr<IAAFSourceMob> sm;
    (void)mob->QueryInterface(IAAFSourceMob::kIID, sm.outv());
    Ptr<IAAFEssenceDescriptor> d;
    if (sm)
        sm->GetEssenceDescriptor(&d);
    return d;
}

// The value of an integer, boolean or enumeration property of the object; none when absent.
inline std::optional<int64_t> IntProperty(IUnknown* object, aafPropertyID_t pid)
{
    Ptr<IAAFObject> o;
    if (object->QueryInterface(IAAFObject::kIID, o.outv()) < 0)
        return std::nullopt;
    Ptr<IEnumAAFProperties> properties;
    if (o->GetProperties(&properties) < 0)
        return std::nullopt;
    Ptr<IAAFProperty> property;
    while (properties->NextOne(&property) == 0) {
        Ptr<IAAFPropertyDef> def;
        aafPropertyID_t local = 0;
        if (property->GetDefinition(&def) < 0 || def->GetLocalID(&local) < 0 || local != pid)
            continue;
        Ptr<IAAFPropertyValue> value;
        Ptr<IAAFTypeDef> type;
        if (property->GetValue(&value) < 0 || value->GetType(&type) < 0)
            return std::nullopt;
        int64_t v = 0;
        Ptr<IAAFTypeDefInt> asInt;
        Ptr<IAAFTypeDefEnum> asEnum;
        // Integers are tried first, with 8 as the size of v in bytes. Booleans are enumerations in
        // AAF, so the second query covers them as well.
        if (type->QueryInterface(IAAFTypeDefInt::kIID, asInt.outv()) >= 0 && asInt->GetInteger(value.get(), &v, 8) >= 0)
            return v;
        if (type->QueryInterface(IAAFTypeDefEnum::kIID, asEnum.outv()) >= 0 &&
            asEnum->GetIntegerValue(value.get(), &v) >= 0)
            return v;
        // The property is there but could not be read as a number; callers see the same empty
        // result as for an absent one.
        return std::nullopt;
    }
    return std::nullopt;
}

inline const AUID kDissolve = MakeAUID(0x0C3BEA40, 0xFC0511D2, 0x8A290050, 0x040EF7D2);
inline const AUID kBlur = MakeAUID(0x11111111, 0x22223333, 0x44445555, 0x66667777);
inline const AUID kSpeed = MakeAUID(0x22222222, 0x22223333, 0x44445555, 0x66667777);
inline const AUID kLevelParam = MakeAUID(0xE4962320, 0x226711D3, 0x8A4C0050, 0x04E5E7D2);

} // namespace writertest

// Writing files through the interfaces: a file built from scratch reads back equal, and the
// checks and defaults AAF applies while a file is built.
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "AAFStore/AAFImpl.h"
#include "IfaceTestHelpers.h"

using namespace ifacetest;

namespace {

const aafUID_t kOpDissolve = {0x0c3bea40, 0xfc05, 0x11d2, {0x8a, 0x29, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2}};
const aafUID_t kOpLevel = {0x12345678, 0x1111, 0x2222, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
const aafUID_t kParamLevel = {0xe4962320, 0x2267, 0x11d3, {0x8a, 0x4c, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2}};
const aafUID_t kParamGain = {0x87654321, 0x3333, 0x4444, {0x80, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}};

aafProductIdentification_t Ident() {
    static aafProductVersion_t version{5, 0, 0, 0, kAAFVersionUnknown};
    aafProductIdentification_t id;
    id.companyName = u"Quarn";
    id.productName = u"Tessaron Pro";
    id.productVersionString = u"5.0";
    id.productVersion = &version;
    return id;
}

// A new file being written, with its header and dictionary.
struct NewFile {
    Ptr<IAAFFile> file;
    Ptr<IAAFHeader> header;
    Ptr<IAAFDictionary> dict;
    explicit NewFile(const std::u16string& path, aafFileMode_t mode = 0) {
        auto ident = Ident();
        EXPECT_EQ(AAFFileOpenNewModify(path.c_str(), mode, &ident, &file), AAFRESULT_SUCCESS);
        if (!file) return;
        EXPECT_EQ(file->GetHeader(&header), AAFRESULT_SUCCESS);
        EXPECT_EQ(header->GetDictionary(&dict), AAFRESULT_SUCCESS);
    }
    Ptr<IAAFDataDef> DataDef(const aafUID_t& id) {
        Ptr<IAAFDataDef> d;
        EXPECT_EQ(dict->LookupDataDef(id, &d), AAFRESULT_SUCCESS);
        return d;
    }
    template <class T> Ptr<T> Make(const aafUID_t& cls) {
        Ptr<T> p;
        EXPECT_EQ(dict->CreateInstance(cls, &p), AAFRESULT_SUCCESS);
        return p;
    }
    Ptr<IAAFSourceClip> Clip(const aafUID_t& dd, aafLength_t len, const aafMobID_t& target = {}) {
        auto c = Make<IAAFSourceClip>(kAAFClassID_SourceClip);
        aafSourceRef_t ref;
        ref.sourceID = target;
        ref.sourceSlotID = 1;
        ref.startTime = 0;
        EXPECT_EQ(c->Initialize(DataDef(dd).get(), len, ref), AAFRESULT_SUCCESS);
        return c;
    }
    Ptr<IAAFTransition> Transition(const aafUID_t& dd, aafLength_t len) {
        Ptr<IAAFOperationDef> od;
        if (dict->LookupOperationDef(kOpDissolve, &od) < 0) {
            od = Make<IAAFOperationDef>(kAAFClassID_OperationDefinition);
            EXPECT_EQ(od.As<IAAFDefObject>()->Initialize(kOpDissolve, u"Video Dissolve", u"Video Dissolve"), AAFRESULT_SUCCESS);
            EXPECT_EQ(dict->RegisterOperationDef(od.get()), AAFRESULT_SUCCESS);
            od->SetNumberInputs(2);
            od->SetDataDef(DataDef(dd).get());
        }
        auto og = Make<IAAFOperationGroup>(kAAFClassID_OperationGroup);
        EXPECT_EQ(og->Initialize(DataDef(dd).get(), len, od.get()), AAFRESULT_SUCCESS);
        auto t = Make<IAAFTransition>(kAAFClassID_Transition);
        EXPECT_EQ(t->Initialize(DataDef(dd).get(), len, len / 2, og.get()), AAFRESULT_SUCCESS);
        return t;
    }
};

// ---- a generic dump of everything reachable from the header ----
std::string Hex(const aafstore::Bytes& b) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b) { s += d[c >> 4]; s += d[c & 15]; }
    return s;
}

void DumpObject(IAAFObject* obj, const std::string& indent, std::ostringstream& out, int depth);

void DumpValue(IAAFPropertyValue* v, const std::string& indent, std::ostringstream& out, int depth) {
    auto& vh = detail::Access::V(v);
    if (vh.isObjects) {
        auto objects = detail::Access::ObjectsOf(v);
        out << "[" << objects.size() << "]\n";
        for (auto& o : objects) DumpObject(o.get(), indent + "  ", out, depth + 1);
    } else if (vh.object) {
        Ptr<IAAFTypeDef> t;
        eAAFTypeCategory_t cat = kAAFTypeCatUnknown;
        if (v->GetType(&t) == AAFRESULT_SUCCESS) t->GetTypeCategory(&cat);
        if (cat == kAAFTypeCatWeakObjRef) {
            out << "weak " << Hex(vh.data) << "\n";
        } else {
            out << "\n";
            DumpObject(vh.object.get(), indent + "  ", out, depth + 1);
        }
    } else if (vh.streamOwner) {
        aafstore::Bytes b;
        vh.streamOwner->Stream(vh.streamPid)->ReadAll(b);
        out << "stream " << Hex(b) << "\n";
    } else {
        out << Hex(vh.data) << "\n";
    }
}

void DumpObject(IAAFObject* obj, const std::string& indent, std::ostringstream& out, int depth) {
    if (depth > 60) return;
    out << indent << U8(ClassName(obj)) << "\n";
    Ptr<IEnumAAFProperties> props;
    ASSERT_EQ(obj->GetProperties(&props), AAFRESULT_SUCCESS);
    Ptr<IAAFProperty> p;
    while (props->NextOne(&p) == AAFRESULT_SUCCESS) {
        Ptr<IAAFPropertyDef> pd;
        Ptr<IAAFPropertyValue> v;
        p->GetDefinition(&pd);
        p->GetValue(&v);
        std::string name = U8(Text(pd.get(), &IAAFPropertyDef::GetNameBufLen, &IAAFPropertyDef::GetName));
        out << indent << " " << name << " = ";
        DumpValue(v.get(), indent, out, depth);
    }
}

std::string Dump(IAAFHeader* h) {
    std::ostringstream out;
    DumpObject(h, "", out, 0);
    return out.str();
}

TEST(IfaceWrite, FileFromScratchReadsBackEqual) {
    TempDir dir;
    const std::u16string path = dir.File("scratch.aaf");
    aafMobID_t masterID, fileID, compID;
    std::string before;
    const aafRational_t rate{25, 1};
    std::vector<aafUInt8> essence(10000);
    for (size_t i = 0; i < essence.size(); ++i) essence[i] = aafUInt8(i * 7);
    {
        NewFile nf(path);
        ASSERT_TRUE(nf.file);
        ASSERT_EQ(nf.header->SetOperationalPattern(kAAFOPDef_EditProtocol), AAFRESULT_SUCCESS);

        // File source mob with a descriptor and a locator, and its embedded essence.
        auto fileMob = nf.Make<IAAFSourceMob>(kAAFClassID_SourceMob);
        auto desc = nf.Make<IAAFCDCIDescriptor>(kAAFClassID_CDCIDescriptor);
        desc->SetSampleRate(rate);
        desc->SetLength(100);
        desc->SetStoredView(576, 720);
        desc->SetDisplayView(576, 720, 0, 0);
        desc->SetCompression(kAAFCompressionDef_AAF_CMPR_AUNC422);
        Ptr<IAAFContainerDef> cont;
        ASSERT_EQ(nf.dict->LookupContainerDef(kAAFContainerDef_AAF, &cont), AAFRESULT_SUCCESS);
        ASSERT_EQ(desc->SetContainerFormat(cont.get()), AAFRESULT_SUCCESS);
        auto loc = nf.Make<IAAFNetworkLocator>(kAAFClassID_NetworkLocator);
        ASSERT_EQ(loc->SetPath(u"/media/clip 1.mxf"), AAFRESULT_SUCCESS);
        ASSERT_EQ(desc->AppendLocator(loc.get()), AAFRESULT_SUCCESS);
        ASSERT_EQ(fileMob->SetEssenceDescriptor(desc.get()), AAFRESULT_SUCCESS);
        ASSERT_EQ(fileMob->AppendNewTimelineSlot(rate, nf.Clip(kAAFDataDef_Picture, 100).get(), 1, u"V1", 0, nullptr), AAFRESULT_SUCCESS);
        fileMob->GetMobID(&fileID);
        ASSERT_EQ(nf.header->AddMob(fileMob.get()), AAFRESULT_SUCCESS);
        auto ed = nf.Make<IAAFEssenceData>(kAAFClassID_EssenceData);
        ASSERT_EQ(ed->Initialize(fileMob.get()), AAFRESULT_SUCCESS);
        aafUInt32 written = 0;
        ASSERT_EQ(ed->Write(aafUInt32(essence.size()), essence.data(), &written), AAFRESULT_SUCCESS);
        ASSERT_EQ(nf.header->AddEssenceData(ed.get()), AAFRESULT_SUCCESS);

        // Master mob referring to it.
        auto master = nf.Make<IAAFMasterMob>(kAAFClassID_MasterMob);
        master->SetName(u"Clip \u00e9\u4e2d");
        auto tl = nf.Make<IAAFTimelineMobSlot>(kAAFClassID_TimelineMobSlot);
        tl->SetEditRate(rate);
        tl->SetSlotID(1);
        tl->SetPhysicalNum(1);
        tl->SetMarkIn(10);
        ASSERT_EQ(tl->SetSegment(nf.Clip(kAAFDataDef_Picture, 100, fileID).get()), AAFRESULT_SUCCESS);
        ASSERT_EQ(master->AppendSlot(tl.get()), AAFRESULT_SUCCESS);
        master->GetMobID(&masterID);
        ASSERT_EQ(nf.header->AddMob(master.get()), AAFRESULT_SUCCESS);

        // Composition: clips, a filler, a transition, an effect with a constant and a varying value.
        auto comp = nf.Make<IAAFCompositionMob>(kAAFClassID_CompositionMob);
        ASSERT_EQ(comp->Initialize(u"Sequence 1"), AAFRESULT_SUCCESS);
        comp->SetUsageCode(kAAFUsage_TopLevel);
        comp->AppendAttribute(u"_IN", u"12");
        auto seq = nf.Make<IAAFSequence>(kAAFClassID_Sequence);
        ASSERT_EQ(seq->Initialize(nf.DataDef(kAAFDataDef_Picture).get()), AAFRESULT_SUCCESS);
        ASSERT_EQ(seq->AppendComponent(nf.Clip(kAAFDataDef_Picture, 50, masterID).get()), AAFRESULT_SUCCESS);
        auto filler = nf.Make<IAAFFiller>(kAAFClassID_Filler);
        filler->Initialize(nf.DataDef(kAAFDataDef_Picture).get(), 25);
        ASSERT_EQ(seq->AppendComponent(filler.get()), AAFRESULT_SUCCESS);
        ASSERT_EQ(seq->AppendComponent(nf.Transition(kAAFDataDef_Picture, 10).get()), AAFRESULT_SUCCESS);

        Ptr<IAAFTypeDef> ratType;
        ASSERT_EQ(nf.dict->LookupTypeDef(kAAFTypeID_Rational, &ratType), AAFRESULT_SUCCESS);
        auto opDef = nf.Make<IAAFOperationDef>(kAAFClassID_OperationDefinition);
        opDef.As<IAAFDefObject>()->Initialize(kOpLevel, u"Level", u"Level");
        ASSERT_EQ(nf.dict->RegisterOperationDef(opDef.get()), AAFRESULT_SUCCESS);
        opDef->SetNumberInputs(1);
        opDef->SetDataDef(nf.DataDef(kAAFDataDef_Picture).get());
        auto pLevel = nf.Make<IAAFParameterDef>(kAAFClassID_ParameterDefinition);
        ASSERT_EQ(pLevel->Initialize(kParamLevel, u"Level", u"Level", ratType.get()), AAFRESULT_SUCCESS);
        ASSERT_EQ(nf.dict->RegisterParameterDef(pLevel.get()), AAFRESULT_SUCCESS);
        auto pGain = nf.Make<IAAFParameterDef>(kAAFClassID_ParameterDefinition);
        ASSERT_EQ(pGain->Initialize(kParamGain, u"Gain", u"Gain", ratType.get()), AAFRESULT_SUCCESS);
        ASSERT_EQ(nf.dict->RegisterParameterDef(pGain.get()), AAFRESULT_SUCCESS);
        ASSERT_EQ(opDef->AddParameterDef(pLevel.get()), AAFRESULT_SUCCESS);
        auto interp = nf.Make<IAAFInterpolationDef>(kAAFClassID_InterpolationDefinition);
        interp.As<IAAFDefObject>()->Initialize(kAAFInterpolationDef_Linear, u"LinearInterp", u"Linear keyframe interpolation");
        ASSERT_EQ(nf.dict->RegisterInterpolationDef(interp.get()), AAFRESULT_SUCCESS);

        auto effect = nf.Make<IAAFOperationGroup>(kAAFClassID_OperationGroup);
        ASSERT_EQ(effect->Initialize(nf.DataDef(kAAFDataDef_Picture).get(), 40, opDef.get()), AAFRESULT_SUCCESS);
        ASSERT_EQ(effect->AppendInputSegment(nf.Clip(kAAFDataDef_Picture, 40, masterID).get()), AAFRESULT_SUCCESS);
        auto cv = nf.Make<IAAFConstantValue>(kAAFClassID_ConstantValue);
        aafRational_t half{1, 2};
        ASSERT_EQ(cv->Initialize(pLevel.get(), sizeof half, &half), AAFRESULT_SUCCESS);
        ASSERT_EQ(effect->AddParameter(cv.get()), AAFRESULT_SUCCESS);
        auto vv = nf.Make<IAAFVaryingValue>(kAAFClassID_VaryingValue);
        ASSERT_EQ(vv->Initialize(pGain.get(), interp.get()), AAFRESULT_SUCCESS);
        for (int i = 0; i < 3; ++i) {
            auto cp = nf.Make<IAAFControlPoint>(kAAFClassID_ControlPoint);
            aafRational_t v{i, 4};
            ASSERT_EQ(cp->Initialize(vv.get(), aafRational_t{i, 2}, sizeof v, &v), AAFRESULT_SUCCESS);
            ASSERT_EQ(vv->AddControlPoint(cp.get()), AAFRESULT_SUCCESS);
        }
        ASSERT_EQ(effect->AddParameter(vv.get()), AAFRESULT_SUCCESS);
        ASSERT_EQ(seq->AppendComponent(effect.get()), AAFRESULT_SUCCESS);
        aafLength_t seqLen = 0;
        seq->GetLength(&seqLen);
        EXPECT_EQ(seqLen, 50 + 25 - 10 + 40);
        ASSERT_EQ(comp->AppendNewTimelineSlot(rate, seq.get(), 1, u"V1", 0, nullptr), AAFRESULT_SUCCESS);

        // A comment marker in an event slot.
        auto marker = nf.Make<IAAFCommentMarker>(kAAFClassID_CommentMarker);
        marker->SetDataDef(nf.DataDef(kAAFDataDef_Timecode).get());
        marker->SetLength(1);
        marker->SetPosition(20);
        marker->SetComment(u"look here");
        auto markers = nf.Make<IAAFSequence>(kAAFClassID_Sequence);
        markers->Initialize(nf.DataDef(kAAFDataDef_Timecode).get());
        ASSERT_EQ(markers->AppendComponent(marker.get()), AAFRESULT_SUCCESS);
        auto ev = nf.Make<IAAFEventMobSlot>(kAAFClassID_EventMobSlot);
        ev->SetEditRate(rate);
        ev->SetSlotID(1000);
        ev->SetName(u"Marker");
        ev->SetPhysicalNum(1);
        ASSERT_EQ(ev->SetSegment(markers.get()), AAFRESULT_SUCCESS);
        ASSERT_EQ(comp->AppendSlot(ev.get()), AAFRESULT_SUCCESS);
        comp->GetMobID(&compID);
        ASSERT_EQ(nf.header->AddMob(comp.get()), AAFRESULT_SUCCESS);

        ASSERT_EQ(nf.file->Save(), AAFRESULT_SUCCESS);
        before = Dump(nf.header.get());
        ASSERT_EQ(nf.file->Close(), AAFRESULT_SUCCESS);
    }

    AAFRESULT rc;
    Ptr<IAAFFile> file = OpenRead(fs::path(U8(path)), &rc);
    ASSERT_EQ(rc, AAFRESULT_SUCCESS) << ResultName(rc);
    Ptr<IAAFHeader> h;
    ASSERT_EQ(file->GetHeader(&h), AAFRESULT_SUCCESS);
    EXPECT_GT(before.size(), 5000u);
    EXPECT_NE(before.find("EssenceData"), std::string::npos);
    EXPECT_EQ(Dump(h.get()), before);
    aafUInt32 sector = 0;
    file->GetSectorSize(&sector);
    EXPECT_EQ(sector, 4096u);

    // Spot checks through the typed interfaces.
    Ptr<IAAFIdentification> id;
    ASSERT_EQ(h->GetLastIdentification(&id), AAFRESULT_SUCCESS);
    EXPECT_EQ(Text(id.get(), &IAAFIdentification::GetCompanyNameBufLen, &IAAFIdentification::GetCompanyName), u"Quarn");
    EXPECT_EQ(Text(id.get(), &IAAFIdentification::GetProductNameBufLen, &IAAFIdentification::GetProductName), u"Tessaron Pro");
    aafUID_t op;
    ASSERT_EQ(h->GetOperationalPattern(&op), AAFRESULT_SUCCESS);
    EXPECT_EQ(op, kAAFOPDef_EditProtocol);

    Ptr<IAAFMob> m;
    ASSERT_EQ(h->LookupMob(masterID, &m), AAFRESULT_SUCCESS);
    EXPECT_EQ(Text(m.get(), &IAAFMob::GetNameBufLen, &IAAFMob::GetName), u"Clip \u00e9\u4e2d");
    Ptr<IAAFMobSlot> slot;
    ASSERT_EQ(m->GetSlotAt(0, &slot), AAFRESULT_SUCCESS);
    aafPosition_t markIn = 0, markOut = 0;
    EXPECT_EQ(slot.As<IAAFTimelineMobSlot2>()->GetMarkIn(&markIn), AAFRESULT_SUCCESS);
    EXPECT_EQ(markIn, 10);
    EXPECT_EQ(slot.As<IAAFTimelineMobSlot2>()->GetMarkOut(&markOut), AAFRESULT_PROP_NOT_PRESENT);
    Ptr<IAAFSegment> seg;
    slot->GetSegment(&seg);
    aafSourceRef_t ref;
    ASSERT_EQ(seg.As<IAAFSourceClip>()->GetSourceReference(&ref), AAFRESULT_SUCCESS);
    EXPECT_EQ(ref.sourceID, fileID);

    ASSERT_EQ(h->LookupMob(fileID, &m), AAFRESULT_SUCCESS);
    Ptr<IAAFEssenceDescriptor> d;
    ASSERT_EQ(m.As<IAAFSourceMob>()->GetEssenceDescriptor(&d), AAFRESULT_SUCCESS);
    auto dig = d.As<IAAFDigitalImageDescriptor>();
    ASSERT_TRUE(dig);
    aafUInt32 sh = 0, sw = 0;
    dig->GetStoredView(&sh, &sw);
    EXPECT_EQ(sh, 576u);
    EXPECT_EQ(sw, 720u);
    Ptr<IAAFLocator> loc;
    ASSERT_EQ(d->GetLocatorAt(0, &loc), AAFRESULT_SUCCESS);
    EXPECT_EQ(Text(loc.get(), &IAAFLocator::GetPathBufLen, &IAAFLocator::GetPath), u"/media/clip 1.mxf");
    Ptr<IAAFContainerDef> cont;
    ASSERT_EQ(d.As<IAAFFileDescriptor>()->GetContainerFormat(&cont), AAFRESULT_SUCCESS);
    aafUID_t contId;
    cont->GetAUID(&contId);
    EXPECT_EQ(contId, kAAFContainerDef_AAF);

    Ptr<IAAFEssenceData> ed;
    ASSERT_EQ(h->LookupEssenceData(fileID, &ed), AAFRESULT_SUCCESS);
    std::vector<aafUInt8> back(essence.size() + 10);
    aafUInt32 got = 0;
    ASSERT_EQ(ed->Read(aafUInt32(back.size()), back.data(), &got), AAFRESULT_SUCCESS);
    ASSERT_EQ(got, essence.size());
    back.resize(got);
    EXPECT_EQ(back, essence);

    ASSERT_EQ(h->LookupMob(compID, &m), AAFRESULT_SUCCESS);
    ASSERT_TRUE(m.As<IAAFCompositionMob>());
    aafUID_t usage;
    ASSERT_EQ(m->GetUsageCode(&usage), AAFRESULT_SUCCESS);
    EXPECT_EQ(usage, kAAFUsage_TopLevel);
    ASSERT_EQ(m->GetSlotAt(0, &slot), AAFRESULT_SUCCESS);
    slot->GetSegment(&seg);
    auto seq = seg.As<IAAFSequence>();
    ASSERT_TRUE(seq);
    aafUInt32 n = 0;
    seq->CountComponents(&n);
    ASSERT_EQ(n, 4u);
    Ptr<IAAFComponent> c;
    ASSERT_EQ(seq->GetComponentAt(2, &c), AAFRESULT_SUCCESS);
    auto tr = c.As<IAAFTransition>();
    ASSERT_TRUE(tr);
    aafPosition_t cut = 0;
    tr->GetCutPoint(&cut);
    EXPECT_EQ(cut, 5);
    ASSERT_EQ(seq->GetComponentAt(3, &c), AAFRESULT_SUCCESS);
    auto og = c.As<IAAFOperationGroup>();
    ASSERT_TRUE(og);
    // Parameters are stored as a set keyed by the parameter definition, as real files do.
    EXPECT_EQ(detail::Access::Obj(og.get())->FormOf(kAAFPid_OperationGroup_Parameters), aafstore::StoredForm::StrongRefSet);
    aafUInt32 np = 0;
    og->CountParameters(&np);
    ASSERT_EQ(np, 2u);
    Ptr<IAAFParameter> p;
    ASSERT_EQ(og->LookupParameter(kParamLevel, &p), AAFRESULT_SUCCESS);
    aafRational_t value{};
    aafUInt32 read = 0;
    ASSERT_EQ(p.As<IAAFConstantValue>()->GetValue(sizeof value, reinterpret_cast<aafMemPtr_t>(&value), &read), AAFRESULT_SUCCESS);
    EXPECT_EQ(read, 8u);
    EXPECT_EQ(value, (aafRational_t{1, 2}));
    ASSERT_EQ(og->LookupParameter(kParamGain, &p), AAFRESULT_SUCCESS);
    auto vv = p.As<IAAFVaryingValue>();
    ASSERT_TRUE(vv);
    aafUInt32 points = 0;
    vv->CountControlPoints(&points);
    EXPECT_EQ(points, 3u);
    Ptr<IAAFInterpolationDef> interp;
    EXPECT_EQ(vv->GetInterpolationDefinition(&interp), AAFRESULT_SUCCESS);

    ASSERT_EQ(m->GetSlotAt(1, &slot), AAFRESULT_SUCCESS);
    ASSERT_TRUE(slot.As<IAAFEventMobSlot>());
    slot->GetSegment(&seg);
    seg.As<IAAFSequence>()->GetComponentAt(0, &c);
    ASSERT_TRUE(c.As<IAAFCommentMarker>());
    EXPECT_EQ(Text(c.As<IAAFEvent>().get(), &IAAFEvent::GetCommentBufLen, &IAAFEvent::GetComment), u"look here");
}

// ---- behaviours of AAF while a file is built ----
class IfaceWriteRules : public ::testing::Test {
protected:
    TempDir dir;
    std::unique_ptr<NewFile> nf;
    void SetUp() override { nf = std::make_unique<NewFile>(dir.File("rules.aaf")); }
    Ptr<IAAFSequence> Seq(const aafUID_t& dd) {
        auto s = nf->Make<IAAFSequence>(kAAFClassID_Sequence);
        EXPECT_EQ(s->Initialize(nf->DataDef(dd).get()), AAFRESULT_SUCCESS);
        return s;
    }
    Ptr<IAAFComponent> Filler(const aafUID_t& dd, aafLength_t len) {
        auto f = nf->Make<IAAFFiller>(kAAFClassID_Filler);
        EXPECT_EQ(f->Initialize(nf->DataDef(dd).get(), len), AAFRESULT_SUCCESS);
        return f.As<IAAFComponent>();
    }
    aafLength_t Length(IAAFComponent* c) {
        aafLength_t l = -1;
        EXPECT_EQ(c->GetLength(&l), AAFRESULT_SUCCESS);
        return l;
    }
};

TEST_F(IfaceWriteRules, SequenceKeepsItsLengthAndChecksTransitions) {
    auto seq = Seq(kAAFDataDef_Picture);
    EXPECT_EQ(Length(seq.get()), 0);
    // A transition cannot lead.
    EXPECT_EQ(seq->AppendComponent(nf->Transition(kAAFDataDef_Picture, 5).get()), AAFRESULT_LEADING_TRAN);
    EXPECT_EQ(seq->AppendComponent(nf->Clip(kAAFDataDef_Picture, 100).get()), AAFRESULT_SUCCESS);
    EXPECT_EQ(Length(seq.get()), 100);
    // The legacy form of the kind converts.
    EXPECT_EQ(seq->AppendComponent(Filler(kAAFDataDef_LegacyPicture, 50).get()), AAFRESULT_SUCCESS);
    EXPECT_EQ(Length(seq.get()), 150);
    // Longer than the component before it.
    EXPECT_EQ(seq->AppendComponent(nf->Transition(kAAFDataDef_Picture, 51).get()), AAFRESULT_INSUFF_TRAN_MATERIAL);
    EXPECT_EQ(seq->AppendComponent(nf->Transition(kAAFDataDef_Picture, 20).get()), AAFRESULT_SUCCESS);
    EXPECT_EQ(Length(seq.get()), 130);
    EXPECT_EQ(seq->AppendComponent(nf->Transition(kAAFDataDef_Picture, 10).get()), AAFRESULT_ADJACENT_TRAN);
    // The component after a transition must cover it.
    EXPECT_EQ(seq->AppendComponent(nf->Clip(kAAFDataDef_Picture, 19).get()), AAFRESULT_INSUFF_TRAN_MATERIAL);
    EXPECT_EQ(seq->AppendComponent(nf->Clip(kAAFDataDef_Picture, 30).get()), AAFRESULT_SUCCESS);
    EXPECT_EQ(Length(seq.get()), 160);
    // Another kind of data.
    EXPECT_EQ(seq->AppendComponent(nf->Clip(kAAFDataDef_Sound, 30).get()), AAFRESULT_INVALID_DATADEF);
    aafUInt32 n = 0;
    seq->CountComponents(&n);
    EXPECT_EQ(n, 4u); // refused components were not added
    EXPECT_EQ(Length(seq.get()), 160);

    // Events do not mix with other components.
    auto events = Seq(kAAFDataDef_Timecode);
    auto marker = nf->Make<IAAFCommentMarker>(kAAFClassID_CommentMarker);
    marker->SetDataDef(nf->DataDef(kAAFDataDef_Timecode).get());
    marker->SetPosition(10);
    marker->SetLength(1);
    EXPECT_EQ(events->AppendComponent(marker.get()), AAFRESULT_SUCCESS);
    EXPECT_EQ(events->AppendComponent(Filler(kAAFDataDef_Timecode, 5).get()), AAFRESULT_EVENT_SEMANTICS);
    auto plain = Seq(kAAFDataDef_Timecode);
    EXPECT_EQ(plain->AppendComponent(Filler(kAAFDataDef_Timecode, 5).get()), AAFRESULT_SUCCESS);
    auto m2 = nf->Make<IAAFCommentMarker>(kAAFClassID_CommentMarker);
    m2->SetDataDef(nf->DataDef(kAAFDataDef_Timecode).get());
    m2->SetPosition(1);
    EXPECT_EQ(plain->AppendComponent(m2.get()), AAFRESULT_EVENT_SEMANTICS);
}

TEST_F(IfaceWriteRules, DuplicateMobAndEssenceIdsAreRefused) {
    auto a = nf->Make<IAAFMasterMob>(kAAFClassID_MasterMob);
    auto b = nf->Make<IAAFMasterMob>(kAAFClassID_MasterMob);
    aafMobID_t ida, idb;
    a->GetMobID(&ida);
    b->GetMobID(&idb);
    EXPECT_NE(CompareMobIDs(ida, idb), 0); // each new mob gets a new id
    ASSERT_EQ(nf->header->AddMob(a.get()), AAFRESULT_SUCCESS);
    EXPECT_EQ(nf->header->AddMob(a.get()), AAFRESULT_OBJECT_ALREADY_ATTACHED);
    ASSERT_EQ(b->SetMobID(ida), AAFRESULT_SUCCESS);
    EXPECT_EQ(nf->header->AddMob(b.get()), AAFRESULT_DUPLICATE_MOBID);
    ASSERT_EQ(b->SetMobID(idb), AAFRESULT_SUCCESS);
    EXPECT_EQ(nf->header->AddMob(b.get()), AAFRESULT_SUCCESS);
    // Re-keying a mob in the content onto another's id is refused too.
    EXPECT_EQ(b->SetMobID(ida), AAFRESULT_DUPLICATE_MOBID);

    auto src = nf->Make<IAAFSourceMob>(kAAFClassID_SourceMob);
    auto e1 = nf->Make<IAAFEssenceData>(kAAFClassID_EssenceData);
    auto e2 = nf->Make<IAAFEssenceData>(kAAFClassID_EssenceData);
    ASSERT_EQ(e1->Initialize(src.get()), AAFRESULT_SUCCESS);
    ASSERT_EQ(e2->Initialize(src.get()), AAFRESULT_SUCCESS);
    ASSERT_EQ(nf->header->AddEssenceData(e1.get()), AAFRESULT_SUCCESS);
    EXPECT_EQ(nf->header->AddEssenceData(e2.get()), AAFRESULT_DUPLICATE_ESSENCE);
    aafUInt32 count = 0;
    nf->header->CountEssenceData(&count);
    EXPECT_EQ(count, 1u);
}

TEST_F(IfaceWriteRules, DefaultsAndBuiltInDefinitions) {
    auto cdci = nf->Make<IAAFCDCIDescriptor>(kAAFClassID_CDCIDescriptor);
    aafUInt32 h = 9, w = 9, hs = 0;
    aafInt32 cw = 0;
    aafFrameLayout_t layout = kAAFMixedFields;
    aafRational_t aspect{7, 7};
    aafInt32 lineMap[2] = {9, 9};
    EXPECT_EQ(cdci->GetStoredView(&h, &w), AAFRESULT_SUCCESS);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(cdci->GetFrameLayout(&layout), AAFRESULT_SUCCESS);
    EXPECT_EQ(layout, kAAFFullFrame);
    EXPECT_EQ(cdci->GetImageAspectRatio(&aspect), AAFRESULT_SUCCESS);
    EXPECT_EQ(aspect, (aafRational_t{0, 1}));
    EXPECT_EQ(cdci->GetVideoLineMap(2, lineMap), AAFRESULT_SUCCESS);
    EXPECT_EQ(lineMap[0], 0);
    EXPECT_EQ(lineMap[1], 1);
    EXPECT_EQ(cdci->GetComponentWidth(&cw), AAFRESULT_SUCCESS);
    EXPECT_EQ(cw, 8);
    EXPECT_EQ(cdci->GetHorizontalSubsampling(&hs), AAFRESULT_SUCCESS);
    EXPECT_EQ(hs, 1u);
    aafUInt32 dh, dw;
    aafInt32 dx, dy;
    EXPECT_EQ(cdci->GetDisplayView(&dh, &dw, &dx, &dy), AAFRESULT_PROP_NOT_PRESENT);
    aafUID_t comp;
    EXPECT_EQ(cdci->GetCompression(&comp), AAFRESULT_PROP_NOT_PRESENT);

    auto pd = nf->Make<IAAFPulldown>(kAAFClassID_Pulldown);
    aafPhaseFrame_t phase = 9;
    EXPECT_EQ(pd->GetPhaseFrame(&phase), AAFRESULT_SUCCESS);
    EXPECT_EQ(phase, 0);

    // Abstract classes cannot be made.
    Ptr<IAAFMob> mob;
    EXPECT_EQ(nf->dict->CreateInstance(kAAFClassID_Mob, &mob), AAFRESULT_ABSTRACT_CLASS);

    // Built-in data definitions are in the new file's Dictionary, the same object each time.
    Ptr<IAAFDataDef> a, b;
    ASSERT_EQ(nf->dict->LookupDataDef(kAAFDataDef_Sound, &a), AAFRESULT_SUCCESS);
    ASSERT_EQ(nf->dict->LookupDataDef(kAAFDataDef_Sound, &b), AAFRESULT_SUCCESS);
    EXPECT_EQ(a.get(), b.get());
    aafBoolean_t yes = kAAFFalse;
    a->IsSoundKind(&yes);
    EXPECT_EQ(yes, kAAFTrue);
    Ptr<IAAFDataDef> legacy;
    ASSERT_EQ(nf->dict->LookupDataDef(kAAFDataDef_LegacyPicture, &legacy), AAFRESULT_SUCCESS);
    legacy->IsPictureKind(&yes);
    EXPECT_EQ(yes, kAAFTrue);
    Ptr<IAAFDataDef> matte;
    ASSERT_EQ(nf->dict->LookupDataDef(kAAFDataDef_PictureWithMatte, &matte), AAFRESULT_SUCCESS);
    matte->IsPictureKind(&yes);
    EXPECT_EQ(yes, kAAFFalse); // picture with matte is not the picture kind
    Ptr<IAAFContainerDef> cd;
    EXPECT_EQ(nf->dict->LookupContainerDef(kAAFContainerDef_AAFKLV, &cd), AAFRESULT_SUCCESS);
    Ptr<IAAFCodecDef> codec;
    EXPECT_EQ(nf->dict->LookupCodecDef(kAAFCodecDef_WAVE, &codec), AAFRESULT_OBJECT_NOT_FOUND);

    // Registering a definition twice leaves the first.
    auto op1 = nf->Make<IAAFOperationDef>(kAAFClassID_OperationDefinition);
    op1.As<IAAFDefObject>()->Initialize(kOpLevel, u"First");
    ASSERT_EQ(nf->dict->RegisterOperationDef(op1.get()), AAFRESULT_SUCCESS);
    auto op2 = nf->Make<IAAFOperationDef>(kAAFClassID_OperationDefinition);
    op2.As<IAAFDefObject>()->Initialize(kOpLevel, u"Second");
    EXPECT_LT(nf->dict->RegisterOperationDef(op2.get()), 0);
    Ptr<IAAFOperationDef> found;
    ASSERT_EQ(nf->dict->LookupOperationDef(kOpLevel, &found), AAFRESULT_SUCCESS);
    EXPECT_EQ(found.get(), op1.get());
    aafUInt32 nOps = 0;
    nf->dict->CountOperationDefs(&nOps);
    EXPECT_EQ(nOps, 1u);
}

TEST_F(IfaceWriteRules, IndirectValuesAreCheckedAgainstTheirType) {
    Ptr<IAAFTypeDef> rat, u16;
    ASSERT_EQ(nf->dict->LookupTypeDef(kAAFTypeID_Rational, &rat), AAFRESULT_SUCCESS);
    ASSERT_EQ(nf->dict->LookupTypeDef(kAAFTypeID_UInt16, &u16), AAFRESULT_SUCCESS);
    auto pRat = nf->Make<IAAFParameterDef>(kAAFClassID_ParameterDefinition);
    pRat->Initialize(kParamLevel, u"Level", u"Level", rat.get());
    nf->dict->RegisterParameterDef(pRat.get());
    auto pU16 = nf->Make<IAAFParameterDef>(kAAFClassID_ParameterDefinition);
    pU16->Initialize(kParamGain, u"Order", u"Order", u16.get());
    nf->dict->RegisterParameterDef(pU16.get());

    auto cv = nf->Make<IAAFConstantValue>(kAAFClassID_ConstantValue);
    aafInt32 four = 4;
    EXPECT_EQ(cv->Initialize(pRat.get(), sizeof four, &four), AAFRESULT_ILLEGAL_VALUE);
    aafUInt16 order = 0x4949;
    EXPECT_EQ(cv->Initialize(pU16.get(), sizeof order, &order), AAFRESULT_SUCCESS);
    EXPECT_EQ(cv->SetValue(4, &four), AAFRESULT_ILLEGAL_VALUE);
    aafUInt32 len = 0;
    cv->GetValueBufLen(&len);
    EXPECT_EQ(len, 2u);
    aafUInt8 tiny[1];
    aafUInt32 got = 0;
    EXPECT_EQ(cv->GetValue(1, tiny, &got), AAFRESULT_SMALLBUF);

    auto vv = nf->Make<IAAFVaryingValue>(kAAFClassID_VaryingValue);
    ASSERT_EQ(vv->Initialize(pRat.get(), nullptr), AAFRESULT_SUCCESS);
    auto vvOther = nf->Make<IAAFVaryingValue>(kAAFClassID_VaryingValue);
    ASSERT_EQ(vvOther->Initialize(pU16.get(), nullptr), AAFRESULT_SUCCESS);
    auto cp = nf->Make<IAAFControlPoint>(kAAFClassID_ControlPoint);
    EXPECT_EQ(cp->Initialize(vvOther.get(), aafRational_t{0, 1}, 2, &order), AAFRESULT_SUCCESS);
    EXPECT_EQ(vv->AddControlPoint(cp.get()), AAFRESULT_TYPE_SEMANTIC); // UInt16 point on a Rational value
    EXPECT_EQ(vvOther->AddControlPoint(cp.get()), AAFRESULT_SUCCESS);

    // One parameter per definition in an operation group.
    auto og = nf->Make<IAAFOperationGroup>(kAAFClassID_OperationGroup);
    EXPECT_EQ(og->AddParameter(cv.get()), AAFRESULT_SUCCESS);
    auto cv2 = nf->Make<IAAFConstantValue>(kAAFClassID_ConstantValue);
    cv2->Initialize(pU16.get(), sizeof order, &order);
    EXPECT_EQ(og->AddParameter(cv2.get()), AAFRESULT_PROPERTY_DUPLICATE);
}

TEST_F(IfaceWriteRules, NewTypesAndExtensionPropertiesAreWrittenAndReadBack) {
    Ptr<IAAFTypeDef> u8;
    ASSERT_EQ(nf->dict->LookupTypeDef(kAAFTypeID_UInt8, &u8), AAFRESULT_SUCCESS);
    Ptr<IAAFTypeDefFixedArray> fa;
    ASSERT_EQ(nf->dict->CreateMetaInstance(kAAFClassID_TypeDefinitionFixedArray, &fa), AAFRESULT_SUCCESS);
    const aafUID_t kScale = {0x8bc42730, 0x6bab, 0x11d3, {0x80, 0xcf, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f}};
    ASSERT_EQ(fa->Initialize(kScale, u8.get(), 16, u"AvidScale"), AAFRESULT_SUCCESS);
    ASSERT_EQ(nf->dict->RegisterTypeDef(fa.As<IAAFTypeDef>().get()), AAFRESULT_SUCCESS);
    Ptr<IAAFTypeDef> scale;
    ASSERT_EQ(nf->dict->LookupTypeDef(kScale, &scale), AAFRESULT_SUCCESS);
    aafUInt32 count = 0;
    ASSERT_EQ(scale.As<IAAFTypeDefFixedArray>()->GetCount(&count), AAFRESULT_SUCCESS);
    EXPECT_EQ(count, 16u);

    // An extension property with a dynamic pid on a built-in class.
    Ptr<IAAFClassDef> compClass;
    ASSERT_EQ(nf->dict->LookupClassDef(kAAFClassID_CompositionMob, &compClass), AAFRESULT_SUCCESS);
    Ptr<IAAFTypeDef> i64;
    nf->dict->LookupTypeDef(kAAFTypeID_Int64, &i64);
    const aafUID_t kFull = {0x1262bf7b, 0xfce2, 0x4dfe, {0xa0, 0xf6, 0xce, 0xec, 0x04, 0x7c, 0x80, 0xaa}};
    const aafUID_t kMine = {0x11111111, 0x2222, 0x3333, {0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb}};
    Ptr<IAAFPropertyDef> pd;
    ASSERT_EQ(compClass->RegisterOptionalPropertyDef(kMine, u"MyLength", i64.get(), &pd), AAFRESULT_SUCCESS);
    Ptr<IAAFPropertyDef> again;
    EXPECT_EQ(compClass->RegisterOptionalPropertyDef(kMine, u"MyLength", i64.get(), &again), AAFRESULT_PROPERTY_DUPLICATE);
    aafPropertyID_t pid = 0;
    pd->GetLocalID(&pid);
    EXPECT_GE(pid, 0x8000);
    Ptr<IAAFPropertyDef> full;
    EXPECT_EQ(compClass->LookupPropertyDef(kFull, &full), AAFRESULT_SUCCESS); // the Avid table has it on Mob

    auto comp = nf->Make<IAAFCompositionMob>(kAAFClassID_CompositionMob);
    comp->Initialize(u"Sub");
    aafInt64 v = 123456789012LL;
    Ptr<IAAFPropertyValue> pv;
    ASSERT_EQ(i64.As<IAAFTypeDefInt>()->CreateValue(&v, sizeof v, &pv), AAFRESULT_SUCCESS);
    ASSERT_EQ(comp->SetPropertyValue(pd.get(), pv.get()), AAFRESULT_SUCCESS);
    Ptr<IAAFTypeDef> rat;
    nf->dict->LookupTypeDef(kAAFTypeID_Rational, &rat);
    aafRational_t r{1, 1};
    Ptr<IAAFPropertyValue> wrong;
    ASSERT_EQ(rat.As<IAAFTypeDefRecord>()->CreateValueFromStruct(&r, sizeof r, &wrong), AAFRESULT_SUCCESS);
    EXPECT_EQ(comp->SetPropertyValue(pd.get(), wrong.get()), AAFRESULT_BAD_TYPE);
    // SubclipBegin comes from the tables (defined on Mob) and is set on a composition.
    Ptr<IAAFPropertyDef> subclip;
    ASSERT_EQ(compClass->LookupPropertyDef(kAAFPropID_Mob_SubclipBegin, &subclip), AAFRESULT_SUCCESS);
    aafInt64 start = 86400;
    Ptr<IAAFPropertyValue> sv;
    ASSERT_EQ(i64.As<IAAFTypeDefInt>()->CreateValue(&start, sizeof start, &sv), AAFRESULT_SUCCESS);
    ASSERT_EQ(comp->SetPropertyValue(subclip.get(), sv.get()), AAFRESULT_SUCCESS);
    // An AUID-typed and an Int16 extension on VaryingValue, set through generic access.
    const aafUID_t kExtrap = {0x8f2b8bae, 0xb685, 0x4939, {0xb3, 0xa5, 0x63, 0x73, 0x63, 0x3b, 0x3e, 0x6c}};
    const aafUID_t kFields = {0x2902558b, 0xacfa, 0x439e, {0xa1, 0xcd, 0x9f, 0xa1, 0xe8, 0xf8, 0x91, 0xef}};
    const aafUID_t kExtrapValue = {0x0e24dd54, 0x66cd, 0x4f1a, {0xb0, 0xa0, 0x67, 0x0a, 0xc3, 0xa7, 0xa0, 0xb3}};
    Ptr<IAAFClassDef> vvClass;
    ASSERT_EQ(nf->dict->LookupClassDef(kAAFClassID_VaryingValue, &vvClass), AAFRESULT_SUCCESS);
    Ptr<IAAFTypeDef> auidType, i16;
    nf->dict->LookupTypeDef(kAAFTypeID_AUID, &auidType);
    nf->dict->LookupTypeDef(kAAFTypeID_Int16, &i16);
    Ptr<IAAFPropertyDef> extrap, fields;
    if (vvClass->LookupPropertyDef(kExtrap, &extrap) < 0) {
        ASSERT_EQ(vvClass->RegisterOptionalPropertyDef(kExtrap, u"Wal_Extrapolation", auidType.get(), &extrap), AAFRESULT_SUCCESS);
    }
    if (vvClass->LookupPropertyDef(kFields, &fields) < 0) {
        ASSERT_EQ(vvClass->RegisterOptionalPropertyDef(kFields, u"Wal_FieldCount", i16.get(), &fields), AAFRESULT_SUCCESS);
    }
    Ptr<IAAFTypeDef> rat2;
    nf->dict->LookupTypeDef(kAAFTypeID_Rational, &rat2);
    auto pdef = nf->Make<IAAFParameterDef>(kAAFClassID_ParameterDefinition);
    pdef->Initialize(kAAFParameterDef_Level, u"Level", u"Level", rat2.get());
    nf->dict->RegisterParameterDef(pdef.get());
    auto vv = nf->Make<IAAFVaryingValue>(kAAFClassID_VaryingValue);
    ASSERT_EQ(vv->Initialize(pdef.get(), nullptr), AAFRESULT_SUCCESS);
    Ptr<IAAFPropertyValue> ev, fv;
    ASSERT_EQ(auidType.As<IAAFTypeDefRecord>()->CreateValueFromStruct(&kExtrapValue, sizeof kExtrapValue, &ev), AAFRESULT_SUCCESS);
    ASSERT_EQ(vv->SetPropertyValue(extrap.get(), ev.get()), AAFRESULT_SUCCESS);
    aafInt16 two = 2;
    ASSERT_EQ(i16.As<IAAFTypeDefInt>()->CreateValue(&two, sizeof two, &fv), AAFRESULT_SUCCESS);
    ASSERT_EQ(vv->SetPropertyValue(fields.get(), fv.get()), AAFRESULT_SUCCESS);
    EXPECT_EQ(comp->SetPropertyValue(fields.get(), fv.get()), AAFRESULT_BAD_PROP); // not a property of mobs
    auto og = nf->Make<IAAFOperationGroup>(kAAFClassID_OperationGroup);
    ASSERT_EQ(og->AddParameter(vv.get()), AAFRESULT_SUCCESS);
    auto op = nf->Make<IAAFOperationDef>(kAAFClassID_OperationDefinition);
    op.As<IAAFDefObject>()->Initialize(kOpLevel, u"Level");
    ASSERT_EQ(og->Initialize(nf->DataDef(kAAFDataDef_Picture).get(), 10, op.get()), AAFRESULT_SUCCESS);
    ASSERT_EQ(comp->AppendNewTimelineSlot(aafRational_t{25, 1}, og.As<IAAFSegment>().get(), 1, u"V1", 0, nullptr), AAFRESULT_SUCCESS);

    aafMobID_t id;
    comp->GetMobID(&id);
    ASSERT_EQ(nf->header->AddMob(comp.get()), AAFRESULT_SUCCESS);
    ASSERT_EQ(nf->file->Save(), AAFRESULT_SUCCESS);
    nf->file->Close();

    Ptr<IAAFFile> file = OpenRead(fs::path(U8(dir.File("rules.aaf"))));
    ASSERT_TRUE(file);
    Ptr<IAAFHeader> h;
    file->GetHeader(&h);
    Ptr<IAAFDictionary> d;
    h->GetDictionary(&d);
    Ptr<IAAFTypeDef> scale2;
    ASSERT_EQ(d->LookupTypeDef(kScale, &scale2), AAFRESULT_SUCCESS);
    Ptr<IAAFClassDef> cc;
    d->LookupClassDef(kAAFClassID_CompositionMob, &cc);
    Ptr<IAAFPropertyDef> pd2;
    ASSERT_EQ(cc->LookupPropertyDef(kMine, &pd2), AAFRESULT_SUCCESS);
    EXPECT_EQ(Text(pd2.get(), &IAAFPropertyDef::GetNameBufLen, &IAAFPropertyDef::GetName), u"MyLength");
    Ptr<IAAFMob> m;
    ASSERT_EQ(h->LookupMob(id, &m), AAFRESULT_SUCCESS);
    aafBoolean_t present = kAAFFalse;
    ASSERT_EQ(m->IsPropertyPresent(pd2.get(), &present), AAFRESULT_SUCCESS);
    EXPECT_EQ(present, kAAFTrue);
    Ptr<IAAFPropertyValue> back;
    ASSERT_EQ(m->GetPropertyValue(pd2.get(), &back), AAFRESULT_SUCCESS);
    Ptr<IAAFTypeDef> bt;
    back->GetType(&bt);
    aafInt64 got = 0;
    ASSERT_EQ(bt.As<IAAFTypeDefInt>()->GetInteger(back.get(), &got, 8), AAFRESULT_SUCCESS);
    EXPECT_EQ(got, v);
    Ptr<IAAFPropertyDef> subclip2;
    ASSERT_EQ(cc->LookupPropertyDef(kAAFPropID_Mob_SubclipBegin, &subclip2), AAFRESULT_SUCCESS);
    ASSERT_EQ(m->GetPropertyValue(subclip2.get(), &back), AAFRESULT_SUCCESS);
    ASSERT_EQ(bt.As<IAAFTypeDefInt>()->GetInteger(back.get(), &got, 8), AAFRESULT_SUCCESS);
    EXPECT_EQ(got, 86400);
    Ptr<IAAFMobSlot> slot;
    ASSERT_EQ(m->GetSlotAt(0, &slot), AAFRESULT_SUCCESS);
    Ptr<IAAFSegment> seg;
    slot->GetSegment(&seg);
    Ptr<IAAFParameter> param;
    ASSERT_EQ(seg.As<IAAFOperationGroup>()->LookupParameter(kAAFParameterDef_Level, &param), AAFRESULT_SUCCESS);
    Ptr<IAAFClassDef> vvc;
    d->LookupClassDef(kAAFClassID_VaryingValue, &vvc);
    Ptr<IAAFPropertyDef> fieldsBack;
    ASSERT_EQ(vvc->LookupPropertyDef(kFields, &fieldsBack), AAFRESULT_SUCCESS);
    Ptr<IAAFPropertyValue> fb;
    ASSERT_EQ(param->GetPropertyValue(fieldsBack.get(), &fb), AAFRESULT_SUCCESS);
    aafInt16 fieldsValue = 0;
    Ptr<IAAFTypeDef> ft;
    fb->GetType(&ft);
    ASSERT_EQ(ft.As<IAAFTypeDefInt>()->GetInteger(fb.get(), &fieldsValue, 2), AAFRESULT_SUCCESS);
    EXPECT_EQ(fieldsValue, 2);
    // Writing is refused on a file opened for reading.
    EXPECT_EQ(file->Save(), AAFRESULT_WRONG_OPENMODE);
    EXPECT_EQ(m->SetName(u"x"), AAFRESULT_WRONG_OPENMODE);
}

TEST(IfaceWrite, CreateRefusesAnExistingFileAndWritesSmallSectorsOnRequest) {
    TempDir dir;
    auto path = dir.File("small.aaf");
    {
        NewFile nf(path, kAAFFileModeSectors512);
        ASSERT_TRUE(nf.file);
        ASSERT_EQ(nf.file->Save(), AAFRESULT_SUCCESS);
    }
    auto ident = Ident();
    Ptr<IAAFFile> f;
    EXPECT_EQ(AAFFileOpenNewModify(path.c_str(), 0, &ident, &f), AAFRESULT_FILE_EXISTS);
    f = OpenRead(fs::path(U8(path)));
    ASSERT_TRUE(f);
    aafUInt32 sector = 0;
    f->GetSectorSize(&sector);
    EXPECT_EQ(sector, 512u);
    Ptr<IAAFHeader> h;
    f->GetHeader(&h);
    aafNumSlots_t n = 9;
    EXPECT_EQ(h->CountMobs(kAAFAllMob, &n), AAFRESULT_SUCCESS);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(h->SetOperationalPattern(kAAFOPDef_EditProtocol), AAFRESULT_WRONG_OPENMODE);
}

TEST(IfaceWrite, MovingAnAttachedSegmentKeepsInterfacesValid) {
    // The writer wraps a slot's segment in a pulldown: the segment moves under the pulldown.
    TempDir dir;
    NewFile nf(dir.File("move.aaf"));
    auto mob = nf.Make<IAAFSourceMob>(kAAFClassID_SourceMob);
    auto clip = nf.Clip(kAAFDataDef_Picture, 100);
    ASSERT_EQ(mob->AppendNewTimelineSlot(aafRational_t{30000, 1001}, clip.get(), 1, u"V1", 0, nullptr), AAFRESULT_SUCCESS);
    Ptr<IAAFMobSlot> slot;
    mob->GetSlotAt(0, &slot);
    Ptr<IAAFSegment> seg;
    slot->GetSegment(&seg);
    EXPECT_EQ(seg.As<IAAFSourceClip>().get(), clip.get());
    auto pd = nf.Make<IAAFPulldown>(kAAFClassID_Pulldown);
    ASSERT_EQ(pd->SetInputSegment(seg.get()), AAFRESULT_SUCCESS);
    ASSERT_EQ(slot->SetSegment(pd.As<IAAFSegment>().get()), AAFRESULT_SUCCESS);
    // The clip's interface still works and is the pulldown's input.
    aafLength_t len = 0;
    EXPECT_EQ(clip->GetLength(&len), AAFRESULT_SUCCESS);
    EXPECT_EQ(len, 100);
    Ptr<IAAFSegment> input;
    ASSERT_EQ(pd->GetInputSegment(&input), AAFRESULT_SUCCESS);
    EXPECT_EQ(input.As<IAAFSourceClip>().get(), clip.get());
    Ptr<IAAFSegment> now;
    slot->GetSegment(&now);
    EXPECT_TRUE(now.As<IAAFPulldown>());
    // A segment cannot go under itself.
    auto seq = nf.Make<IAAFSequence>(kAAFClassID_Sequence);
    seq->Initialize(nf.DataDef(kAAFDataDef_Picture).get());
    auto pd2 = nf.Make<IAAFPulldown>(kAAFClassID_Pulldown);
    ASSERT_EQ(pd2->SetInputSegment(seq.As<IAAFSegment>().get()), AAFRESULT_SUCCESS);
    EXPECT_EQ(seq->AppendComponent(pd2.As<IAAFComponent>().get()), AAFRESULT_INVALID_DATADEF); // no data def yet
    pd2->SetDataDef(nf.DataDef(kAAFDataDef_Picture).get());
    EXPECT_EQ(seq->AppendComponent(pd2.As<IAAFComponent>().get()), AAFRESULT_INVALID_OBJ);
}

} // namespace

namespace {

TEST(IfaceWrite, ExtensionSubclassAnswersAsItsAncestorAndUnregisteredParameterKeepsItsId) {
    TempDir dir;
    const auto path = dir.File("ext.aaf");
    const aafUID_t kMyClip = {0xabcdef01, 0x1234, 0x5678, {0x90, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde}};
    aafMobID_t compID;
    {
        NewFile nf(path);
        Ptr<IAAFClassDef> parent, mine;
        ASSERT_EQ(nf.dict->LookupClassDef(kAAFClassID_SourceClip, &parent), AAFRESULT_SUCCESS);
        ASSERT_EQ(nf.dict->CreateMetaInstance(kAAFClassID_ClassDefinition, &mine), AAFRESULT_SUCCESS);
        ASSERT_EQ(mine->Initialize(kMyClip, parent.get(), u"My Clip", kAAFTrue), AAFRESULT_SUCCESS);
        ASSERT_EQ(nf.dict->RegisterClassDef(mine.get()), AAFRESULT_SUCCESS);
        Ptr<IAAFSourceClip> clip;
        ASSERT_EQ(nf.dict->CreateInstance(kMyClip, &clip), AAFRESULT_SUCCESS);
        aafSourceRef_t ref;
        ASSERT_EQ(clip->Initialize(nf.DataDef(kAAFDataDef_Sound).get(), 48, ref), AAFRESULT_SUCCESS);

        // A parameter whose definition the Dictionary never gets.
        Ptr<IAAFTypeDef> i32;
        nf.dict->LookupTypeDef(kAAFTypeID_Int32, &i32);
        auto pd = nf.Make<IAAFParameterDef>(kAAFClassID_ParameterDefinition);
        ASSERT_EQ(pd->Initialize(kParamGain, u"Hidden", u"Hidden", i32.get()), AAFRESULT_SUCCESS);
        auto cv = nf.Make<IAAFConstantValue>(kAAFClassID_ConstantValue);
        aafInt32 minus = -7;
        ASSERT_EQ(cv->Initialize(pd.get(), sizeof minus, &minus), AAFRESULT_SUCCESS);
        auto op = nf.Make<IAAFOperationDef>(kAAFClassID_OperationDefinition);
        op.As<IAAFDefObject>()->Initialize(kOpLevel, u"Gain");
        auto og = nf.Make<IAAFOperationGroup>(kAAFClassID_OperationGroup);
        ASSERT_EQ(og->Initialize(nf.DataDef(kAAFDataDef_Sound).get(), 48, op.get()), AAFRESULT_SUCCESS); // registers op
        ASSERT_EQ(og->AppendInputSegment(clip.As<IAAFSegment>().get()), AAFRESULT_SUCCESS);
        ASSERT_EQ(og->AddParameter(cv.get()), AAFRESULT_SUCCESS);

        auto comp = nf.Make<IAAFCompositionMob>(kAAFClassID_CompositionMob);
        comp->Initialize(u"ext");
        ASSERT_EQ(comp->AppendNewTimelineSlot(aafRational_t{48000, 1}, og.As<IAAFSegment>().get(), 1, nullptr, 0, nullptr), AAFRESULT_SUCCESS);
        comp->GetMobID(&compID);
        ASSERT_EQ(nf.header->AddMob(comp.get()), AAFRESULT_SUCCESS);
        ASSERT_EQ(nf.file->Save(), AAFRESULT_SUCCESS);
    }
    Ptr<IAAFFile> file = OpenRead(fs::path(U8(path)));
    ASSERT_TRUE(file);
    Ptr<IAAFHeader> h;
    file->GetHeader(&h);
    Ptr<IAAFMob> m;
    ASSERT_EQ(h->LookupMob(compID, &m), AAFRESULT_SUCCESS);
    Ptr<IAAFMobSlot> slot;
    m->GetSlotAt(0, &slot);
    AAFRESULT rc;
    EXPECT_EQ(Text(slot.get(), &IAAFMobSlot::GetNameBufLen, &IAAFMobSlot::GetName, &rc), u"");
    EXPECT_EQ(rc, AAFRESULT_SUCCESS);
    Ptr<IAAFSegment> seg;
    slot->GetSegment(&seg);
    auto og = seg.As<IAAFOperationGroup>();
    ASSERT_TRUE(og);
    Ptr<IAAFSegment> input;
    ASSERT_EQ(og->GetInputSegmentAt(0, &input), AAFRESULT_SUCCESS);
    EXPECT_EQ(og->GetInputSegmentAt(1, &input), AAFRESULT_BADINDEX);
    og->GetInputSegmentAt(0, &input);
    EXPECT_EQ(ClassName(input.get()), u"My Clip");
    EXPECT_TRUE(input.As<IAAFSourceClip>()); // the nearest known ancestor answers
    EXPECT_TRUE(input.As<IAAFSourceReference2>());

    Ptr<IEnumAAFParameters> params;
    og->GetParameters(&params);
    Ptr<IAAFParameter> p;
    ASSERT_EQ(params->NextOne(&p), AAFRESULT_SUCCESS);
    Ptr<IAAFParameterDef> pd;
    ASSERT_EQ(p->GetParameterDefinition(&pd), AAFRESULT_SUCCESS);
    aafUID_t id;
    ASSERT_EQ(pd->GetAUID(&id), AAFRESULT_SUCCESS);
    EXPECT_EQ(id, kParamGain);
    Ptr<IAAFDictionary> d;
    h->GetDictionary(&d);
    Ptr<IAAFParameterDef> registered;
    EXPECT_EQ(d->LookupParameterDef(kParamGain, &registered), AAFRESULT_OBJECT_NOT_FOUND);
    aafInt32 back = 0;
    aafUInt32 got = 0;
    ASSERT_EQ(p.As<IAAFConstantValue>()->GetValue(4, reinterpret_cast<aafMemPtr_t>(&back), &got), AAFRESULT_SUCCESS);
    EXPECT_EQ(back, -7);
    Ptr<IAAFOperationDef> od;
    ASSERT_EQ(og->GetOperationDefinition(&od), AAFRESULT_SUCCESS);
    EXPECT_EQ(Text(od.As<IAAFDefObject>().get(), &IAAFDefObject::GetNameBufLen, &IAAFDefObject::GetName), u"Gain");
}

} // namespace

namespace {

// A reference to a definition the Dictionary lacks (as damaged or partial files have): the
// definition still answers its id, with an empty name.
TEST(IfaceWrite, DefinitionMissingFromTheDictionaryStillGivesItsId) {
    TempDir dir;
    NewFile nf(dir.File("missing.aaf"));
    auto op = nf.Make<IAAFOperationDef>(kAAFClassID_OperationDefinition);
    op.As<IAAFDefObject>()->Initialize(kOpLevel, u"Level");
    auto og = nf.Make<IAAFOperationGroup>(kAAFClassID_OperationGroup);
    ASSERT_EQ(og->Initialize(nf.DataDef(kAAFDataDef_Picture).get(), 10, op.get()), AAFRESULT_SUCCESS);
    op = nullptr;
    // Take the definition out of the Dictionary behind the interfaces' back.
    aafstore::Object* dict = detail::Access::Obj(nf.dict.get());
    ASSERT_EQ(dict->Count(kAAFPid_Dictionary_OperationDefinitions), 1u);
    auto removed = dict->RemoveAt(kAAFPid_Dictionary_OperationDefinitions, 0);
    Ptr<IAAFOperationDef> od;
    ASSERT_EQ(og->GetOperationDefinition(&od), AAFRESULT_SUCCESS);
    aafUID_t id;
    ASSERT_EQ(od.As<IAAFDefObject>()->GetAUID(&id), AAFRESULT_SUCCESS);
    EXPECT_EQ(id, kOpLevel);
    AAFRESULT rc;
    EXPECT_EQ(Text(od.As<IAAFDefObject>().get(), &IAAFDefObject::GetNameBufLen, &IAAFDefObject::GetName, &rc), u"");
    EXPECT_EQ(rc, AAFRESULT_SUCCESS);
    Ptr<IAAFOperationDef> again;
    ASSERT_EQ(og->GetOperationDefinition(&again), AAFRESULT_SUCCESS);
    EXPECT_EQ(again.get(), od.get()); // one stand-in per id
}

} // namespace

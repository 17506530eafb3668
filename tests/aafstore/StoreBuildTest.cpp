// Files built through the object store: a new empty file against MC_Empty and DR_Empty, the
// MetaDictionary closure, dynamic pids, every stored form written and read back.
#include "StoreTestHelpers.h"
#include <gtest/gtest.h>
#include <map>
#include <tuple>

using namespace storetest;

namespace {

// The ids passed to NewObject, AddProperty and the set lookups below. Most tests here follow one
// route: build a Store in memory, save it to bytes, open those bytes as a second Store and check
// what came back. The properties are mostly addressed by bare pid, so a test that sets 0x4401 on a
// mob and one that reads it back must use the same number.
const AUID kCompositionMob = AUID::Of("0d010101-0101-3500-060e-2b3402060101");
const AUID kMob = AUID::Of("0d010101-0101-3400-060e-2b3402060101");
const AUID kOperationGroup = AUID::Of("0d010101-0101-0a00-060e-2b3402060101");
const AUID kNestedScope = AUID::Of("0d010101-0101-0b00-060e-2b3402060101");
const AUID kSequence = AUID::Of("0d010101-0101-0f00-060e-2b3402060101");
const AUID kTimelineMobSlot = AUID::Of("0d010101-0101-3b00-060e-2b3402060101");
const AUID kPicture = AUID::Of("01030202-0100-0000-060e-2b3404010101");
const AUID kInt64 = AUID::Of("01010800-0000-0000-060e-2b3401040101");

// Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one. After a failed open the result is null, hence callers put ASSERT_TRUE
// on it before they dereference it.
std::unique_ptr<Store> SaveAndOpen(Store& s, const SaveOptions& opt = {}) {
    Bytes bytes;
    std::string err;
    EXPECT_TRUE(s.SaveToMemory(bytes, &err, opt)) << err;
    auto back = Store::OpenMemory(std::move(bytes), &err);
    EXPECT_TRUE(back) << err;
    return back;
}

// Ids made here differ just in the last byte of the material part, so n gives 256 distinct ids. A
// test needing more must vary another field too, as the 1500-mob test does with Data1.
MobID TestMobId(uint8_t n) {
    MobID id;
    const uint8_t label[12] = {0x06, 0x0a, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x05, 0x01, 0x01, 0x0f, 0x10};
    std::memcpy(id.SMPTELabel, label, 12);
    id.length = 0x13;
    id.material = AUID::Of("11111111-2222-3333-4444-555555555555");
    id.material.Data4[7] = n;
    return id;
}

// Collects into a set, so stored order and duplicates do not matter to the comparison. Each
// element must carry an identification, because the optional is dereferenced unchecked.
std::set<AUID> DefinitionIds(const Object& dict, uint16_t pid) {
    std::set<AUID> out;
    for (size_t i = 0; i < dict.Count(pid); ++i) out.insert(*dict.ElementAt(pid, i)->Auid(pids::kDefIdentification));
    return out;
}

// A snapshot by value, with no pointers into a Store. It stays usable after the MetaDictionary it
// was taken from is removed or the Store is gone.
struct Declared {
    std::map<AUID, std::map<AUID, std::tuple<uint16_t, AUID, bool>>> classes; // class -> property -> (pid, type, optional)
    std::set<AUID> types;
};

// Reads the stored definition objects, not the MetaDict from Meta(), so it shows what the file
// itself declares. The store must have a MetaDictionary object whose definitions hold the
// properties dereferenced here.
Declared DeclaredIn(const Store& s) {
    Declared d;
    const Object* md = s.MetaDictionaryObject();
    for (size_t i = 0; i < md->Count(pids::kClassDefinitions); ++i) {
        const Object* c = md->ElementAt(pids::kClassDefinitions, i);
        // operator[] makes the entry even for a class that declares no properties, so such a class
        // still counts when tests compare class sets.
        auto& props = d.classes[*c->Auid(pids::kMetaIdentification)];
        for (size_t k = 0; k < c->Count(pids::kProperties); ++k) {
            const Object* p = c->ElementAt(pids::kProperties, k);
            props[*p->Auid(pids::kMetaIdentification)] = {uint16_t(*p->UInt(pids::kLocalIdentification)),
                                                          *p->Auid(pids::kPropType), *p->Bool(pids::kIsOptional)};
        }
    }
    for (size_t i = 0; i < md->Count(pids::kTypeDefinitions); ++i)
        d.types.insert(*md->ElementAt(pids::kTypeDefinitions, i)->Auid(pids::kMetaIdentification));
    return d;
}

// Checks a new file after a save and reopen, first against fixed values and then against two real
// files. The comparison runs one way: what they hold must be in ours, while ours may hold more.
TEST(StoreBuild, EmptyFileHoldsWhatOtherSystemsEmptyFilesHold) {
    auto fresh = Store::Create();
    auto s = SaveAndOpen(*fresh);
    ASSERT_TRUE(s);
    Object* h = s->Header();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->UInt(pids::kHeaderByteOrder), 0x4949u);
    EXPECT_TRUE(h->Time(pids::kHeaderLastModified));
    EXPECT_EQ(DecodeVersionType(*h->Data(pids::kHeaderVersion)), (VersionType{1, 1}));
    EXPECT_EQ(h->UInt(pids::kHeaderObjectModelVersion), 1u);
    EXPECT_EQ(h->FormOf(pids::kHeaderIdentificationList), StoredForm::StrongRefVector);
    EXPECT_EQ(s->Content()->FormOf(pids::kContentMobs), StoredForm::StrongRefSet);
    // 0x4401 is the pid the tests pass to SetMobID, so the set of mobs is keyed by the mob's own
    // id.
    EXPECT_EQ(s->Content()->SetKeyPid(pids::kContentMobs), 0x4401);
    EXPECT_TRUE(ClosureProblems(*s).empty());
    EXPECT_EQ(WalkAll(*s).unresolved, 0u);

    Declared mine = DeclaredIn(*s);
    for (const char* name : {"MC_Empty.aaf", "DR_Empty.aaf"}) {
        fs::path p = fs::path(FixturesDir()) / "real" / name;
        // GTEST_SKIP returns from the test at once, so without the fixtures just the checks above
        // have run.
        if (!fs::exists(p)) GTEST_SKIP() << "fixtures absent";
        std::string err;
        auto other = OpenFile(p, &err);
        ASSERT_TRUE(other) << err;
        // Header: every property the other file's Header holds, but the optional
        // OperationalPattern (set by the interfaces for Edit Protocol files).
        for (uint16_t pid : other->Header()->Pids())
            if (pid != 0x3b09) {
                EXPECT_TRUE(h->Has(pid)) << name << " header pid " << std::hex << pid;
            }
        // Dictionary: every data and container definition.
        for (uint16_t pid : {pids::kDictDataDefinitions, pids::kDictContainerDefinitions}) {
            // Compares by identification, so a definition stored at another position in our
            // dictionary still matches.
            auto theirs = DefinitionIds(*other->Dictionary(), pid), ours = DefinitionIds(*s->Dictionary(), pid);
            for (const AUID& id : theirs) EXPECT_TRUE(ours.count(id)) << name << " definition " << id.ToString();
        }
        // MetaDictionary: for every class we store, the same baseline property definitions.
        Declared theirs = DeclaredIn(*other);
        // Classes that one side lacks are passed over. For a shared class, their properties below
        // pid 0x8000 must exist in ours with the same pid and the same optional flag; the type,
        // element 1 of the tuple, is not compared.
        for (const auto& [cls, props] : mine.classes) {
            auto it = theirs.classes.find(cls);
            if (it == theirs.classes.end()) continue;
            for (const auto& [prop, def] : it->second) {
                if (std::get<0>(def) >= 0x8000) continue; // their extensions
                auto mp = props.find(prop);
                // ASSERT, since the next lines dereference mp, which would be the end iterator for
                // a missing property.
                ASSERT_NE(mp, props.end()) << name << " lacks property " << prop.ToString() << " of " << cls.ToString();
                EXPECT_EQ(std::get<0>(mp->second), std::get<0>(def));
                EXPECT_EQ(std::get<2>(mp->second), std::get<2>(def));
            }
        }
    }
}

// Shows that a save can rebuild the stored MetaDictionary from the definitions held in memory:
// snapshot, remove the stored one, save, reopen and compare.
TEST(StoreBuild, RegeneratedMetaDictionaryMatchesTheWriters) {
    for (const char* name : {"DR_Empty.aaf", "MC_Empty.aaf", "PT_Fades.aaf"}) {
        fs::path p = fs::path(FixturesDir()) / "real" / name;
        if (!fs::exists(p)) GTEST_SKIP() << "fixtures absent";
        std::string err;
        auto s = OpenFile(p, &err);
        ASSERT_TRUE(s) << err;
        // Must be taken before the MetaDictionary is removed below, since DeclaredIn reads the
        // stored objects.
        Declared before = DeclaredIn(*s);
        // Throw away the stored definitions; the definitions read stay in the MetaDict.
        s->Root().Remove(pids::kRootMetaDictionary);
        auto back = SaveAndOpen(*s);
        ASSERT_TRUE(back);
        // gtest evaluates the streamed message just when the check fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(ClosureProblems(*back).empty()) << name << ": " << ClosureProblems(*back).front();
        EXPECT_EQ(WalkAll(*back).unresolved, 0u) << name;
        Declared after = DeclaredIn(*back);
        for (const auto& [cls, props] : before.classes) {
            // The ASSERT also keeps the operator[] on the next line from quietly adding an empty
            // class to the snapshot.
            ASSERT_TRUE(after.classes.count(cls)) << name << " class " << cls.ToString();
            for (const auto& [prop, def] : props) EXPECT_TRUE(after.classes[cls].count(prop)) << name << " " << prop.ToString();
        }
        for (const AUID& t : before.types) EXPECT_TRUE(after.types.count(t)) << name << " type " << t.ToString();
        if (std::string(name) == "DR_Empty.aaf") {
            // The loop above proved that the earlier classes are still there, so an equal count
            // means no class was added either. This stricter check is made for this one file.
            EXPECT_EQ(after.classes.size(), before.classes.size());
        }
        std::string why;
        // Opened afresh from disk because s has lost its MetaDictionary. The comparison starts at
        // the Header, so the regenerated definitions under the root stay outside it.
        auto orig = OpenFile(p, &err);
        EXPECT_TRUE(SameObject(*orig->Header(), *back->Header(), why, "")) << why;
    }
}

// Dynamic pids are handed out downwards from 0xFFFF and must survive a save, since the stored
// values are found by them.
TEST(StoreBuild, ExtensionPropertiesGetDynamicPidsFromTheTop) {
    auto s = Store::Create();
    MetaDict& m = s->Meta();
    AUID begin = AUID::Of("aa24b657-fcbb-4921-951d-3a2038396722");
    AUID full = AUID::Of("1262bf7b-fce2-4dfe-a0f6-ceec047c80aa");
    ASSERT_TRUE(m.AddProperty(kCompositionMob, begin, u"SubclipBegin", kInt64, true));
    ASSERT_TRUE(m.AddProperty(kCompositionMob, full, u"SubclipFullLength", kInt64, true));
    // begin is both registered and asked for first, so it gets 0xFFFF and full gets 0xFFFE.
    // Swapping the order would swap the pids.
    uint16_t p1 = m.PidOf(begin), p2 = m.PidOf(full);
    EXPECT_EQ(p1, 0xFFFF);
    EXPECT_EQ(p2, 0xFFFE);
    // Asking again gives the pid already assigned and does not use up another.
    EXPECT_EQ(m.PidOf(begin), 0xFFFF);
    EXPECT_EQ(m.FindPropertyByName(kCompositionMob, u"SubclipBegin"), m.Property(begin));
    auto mob = s->NewObject(kCompositionMob);
    mob->SetMobID(0x4401, TestMobId(1));
    mob->CreateVector(0x4403);
    // The value is stored under the dynamic pid, and a negative number shows that the sign
    // survives the round trip.
    mob->SetInt64(p1, -5);
    s->Content()->Append(pids::kContentMobs, std::move(mob));
    auto back = SaveAndOpen(*s);
    ASSERT_TRUE(back);
    // Found by pid alone in the reopened file, which ties 0xFFFF to its id and name without help
    // from the first Store.
    const PropertyDef* d = back->Meta().PropertyByPid(0xFFFF);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->id, begin);
    EXPECT_EQ(d->name, u"SubclipBegin");
    // Registered but unused properties are declared too.
    EXPECT_TRUE(back->Meta().Property(full) && back->Meta().Property(full)->pid == 0xFFFE);
    Object* got = back->Content()->FindInSet(pids::kContentMobs, TestMobId(1));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->Int(0xFFFF), -5);
    // Looked up through the class ancestry of the file.
    EXPECT_EQ(back->Meta().FindProperty(kCompositionMob, begin), d);
    // The ancestry is searched upwards, so a property registered on the derived composition mob is
    // not found from kMob.
    EXPECT_EQ(back->Meta().FindProperty(kMob, begin), nullptr);
    // The next pid continues below the file's lowest.
    EXPECT_EQ(back->Meta().NextDynamicPid(), 0xFFFD);
    EXPECT_TRUE(ClosureProblems(*back).empty());
}

// First a new type and a property using it go through a save; then the reopened copy is given a
// pid conflict to show that opening refuses it.
TEST(StoreBuild, RegisteredTypesAreWrittenAndConflictingPidsRefused) {
    auto s = Store::Create();
    MetaDict& m = s->Meta();
    TypeDef t;
    t.id = AUID::Of("8bc4272e-6bab-11d3-80cf-006008143e6f");
    t.name = u"AvidPosition";
    t.category = TypeCategory::FixedArray;
    t.elementType = AUID::Of("01010100-0000-0000-060e-2b3401040101");
    t.elementCount = 24;
    ASSERT_TRUE(m.AddType(t));
    // The test did not set metaClass; it follows from the FixedArray category.
    EXPECT_EQ(m.Type(t.id)->metaClass, ids::kTypeDefFixedArray);
    // 24 elements of a one-byte unsigned integer make 24 bytes.
    EXPECT_EQ(m.FixedSize(t.id), 24u);
    AUID prop = AUID::Of("bb3fabdd-fcc0-43a8-9759-c727771fcc4a");
    ASSERT_TRUE(m.AddProperty(kCompositionMob, prop, u"Position", t.id, true));
    auto back = SaveAndOpen(*s);
    ASSERT_TRUE(back);
    const TypeDef* got = back->Meta().Type(t.id);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->name, u"AvidPosition");
    EXPECT_EQ(got->category, TypeCategory::FixedArray);
    EXPECT_EQ(got->elementCount, 24u);
    EXPECT_TRUE(ClosureProblems(*back).empty());
    // Two properties declaring one pid: the file is refused with a message.
    Object* md = back->MetaDictionaryObject();
    // Finds the stored definition object of the new property by id. The outer loop ends once a
    // class has supplied it.
    Object* victim = nullptr;
    for (size_t i = 0; i < md->Count(pids::kClassDefinitions) && !victim; ++i) {
        Object* c = md->ElementAt(pids::kClassDefinitions, i);
        for (size_t k = 0; k < c->Count(pids::kProperties); ++k)
            if (c->ElementAt(pids::kProperties, k)->Auid(pids::kMetaIdentification) == prop) victim = c->ElementAt(pids::kProperties, k);
    }
    ASSERT_TRUE(victim);
    // 0x4401 already belongs to the mob id property, so two definitions now claim one pid. The
    // change is made to the stored object, not to the MetaDict.
    victim->SetUInt16(pids::kLocalIdentification, 0x4401);
    Bytes bytes;
    std::string err;
    SaveOptions raw;
    // Turned off so that the save leaves the altered definitions as they are. The save is expected
    // to succeed: the conflict is reported on opening.
    raw.completeMetaDictionary = false;
    ASSERT_TRUE(back->SaveToMemory(bytes, &err, raw)) << err;
    EXPECT_FALSE(Store::OpenMemory(bytes, &err));
    EXPECT_NE(err.find("declared by two properties"), std::string::npos) << err;
}

// Parameters are looked up by the definition they refer to, both in the set being built and in the
// one read back.
TEST(StoreBuild, ParametersAreASetKeyedByDefinition) {
    auto s = Store::Create();
    auto group = s->NewObject(kOperationGroup);
    AUID defs[] = {AUID::Of("e4962320-2267-11d3-8a4c-0050040ef7d2"), AUID::Of("e4962321-2267-11d3-8a4c-0050040ef7d2")};
    for (const AUID& d : defs) {
        auto p = s->NewObject(AUID::Of("0d010101-0101-3d00-060e-2b3402060101")); // ConstantValue
        p->SetAuid(pids::kParameterDefinition, d);
        p->SetIndirect(0x4d01, IndirectValue{0x4C, AUID::Of("03010100-0000-0000-060e-2b3401040101"), Encode(Rational{1, 2})});
        group->Append(pids::kOperationGroupParameters, std::move(p));
    }
    // No set was created beforehand, so the form comes from the property itself on the first
    // Append. Slots appended to 0x4403 need no such call either.
    EXPECT_EQ(group->FormOf(pids::kOperationGroupParameters), StoredForm::StrongRefSet);
    Object* ref = group.get();
    // Elements keep their order of appending: the second definition is found at index 1.
    EXPECT_EQ(ref->FindInSet(pids::kOperationGroupParameters, defs[1]), ref->ElementAt(pids::kOperationGroupParameters, 1));
    // Put it somewhere in the tree.
    auto mob = s->NewObject(kCompositionMob);
    mob->SetMobID(0x4401, TestMobId(2));
    auto slot = s->NewObject(kTimelineMobSlot);
    // Ownership moves from the inside out: group into slot, slot into mob, mob into the content.
    // After each move the local unique_ptr is empty.
    slot->SetChild(0x4803, std::move(group));
    mob->Append(0x4403, std::move(slot));
    s->Content()->Append(pids::kContentMobs, std::move(mob));
    auto back = SaveAndOpen(*s);
    ASSERT_TRUE(back);
    Object* g = back->Content()->ElementAt(pids::kContentMobs, 0)->ElementAt(0x4403, 0)->Child(0x4803);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->FormOf(pids::kOperationGroupParameters), StoredForm::StrongRefSet);
    // The key pid read back is kDefIdentification, although the parameters above were given their
    // id through kParameterDefinition. The key bytes checked below are still the encoded
    // definition id, 16 bytes long.
    EXPECT_EQ(g->SetKeyPid(pids::kOperationGroupParameters), pids::kDefIdentification);
    EXPECT_EQ(g->SetKeySize(pids::kOperationGroupParameters), 16);
    ASSERT_EQ(g->Count(pids::kOperationGroupParameters), 2u);
    EXPECT_EQ(g->ElementKey(pids::kOperationGroupParameters, 0), Encode(defs[0]));
    auto v = g->ElementAt(pids::kOperationGroupParameters, 0)->Indirect(0x4d01);
    ASSERT_TRUE(v);
    EXPECT_EQ(DecodeRational(v->data), (Rational{1, 2}));
}

// Builds one store holding strings, numbers, children, weak references, an empty vector and a data
// stream, then saves it in both sector sizes and compares the whole tree.
TEST(StoreBuild, EveryStoredFormRoundTrips) {
    auto s = Store::Create();
    Object* dict = s->Dictionary();
    Object* picture = dict->FindInSet(pids::kDictDataDefinitions, kPicture);
    ASSERT_TRUE(picture);
    auto mob = s->NewObject(kCompositionMob);
    mob->SetMobID(0x4401, TestMobId(3));
    mob->SetString(0x4402, u"M\u00f6b \u65e5\u672c");
    auto slot = s->NewObject(kTimelineMobSlot);
    slot->SetUInt32(0x4801, 7);
    slot->SetRational(0x4b01, Rational{30000, 1001});
    slot->SetInt64(0x4b02, 0);
    auto seq = s->NewObject(kSequence);
    // A weak reference can be set by the target's key, as here, or from the target object, as for
    // the scope below. Both must resolve to the picture definition after reopening.
    EXPECT_TRUE(seq->SetWeakKey(0x0201, kPicture));
    seq->SetInt64(0x0202, 10);
    auto scope = s->NewObject(kNestedScope);
    EXPECT_TRUE(scope->SetWeakTo(0x0201, *picture));
    scope->CreateVector(0x0c01); // an empty vector stays present
    seq->Append(0x1001, std::move(scope));
    slot->SetChild(0x4803, std::move(seq));
    mob->Append(0x4403, std::move(slot));
    s->Content()->Append(pids::kContentMobs, std::move(mob));
    // Essence data with a stream larger than the mini-stream cutoff.
    auto ed = s->NewObject(ids::kEssenceData);
    ed->SetMobID(0x2701, TestMobId(3));
    Bytes essence(10000);
    // Since 7 is odd, the pattern repeats just every 256 bytes, so data shifted by any other
    // distance shows up in the comparison.
    for (size_t i = 0; i < essence.size(); ++i) essence[i] = uint8_t(i * 7);
    DataStream* ds = ed->CreateStream(0x2702);
    ds->Write(0, essence.data(), 6000);
    // Continues exactly where the first write ended: 6000 + 4000 = 10000 bytes, with no gap or
    // overlap.
    ds->Write(6000, essence.data() + 6000, 4000);
    s->Content()->Append(pids::kContentEssenceData, std::move(ed));
    // A codec definition with a weak-reference vector.
    auto codec = s->NewObject(AUID::Of("0d010101-0101-1f00-060e-2b3402060101"));
    codec->SetAuid(pids::kDefIdentification, AUID::Of("90ac17c8-e3e2-4596-9e9e-a6dd1c70c892"));
    codec->SetString(pids::kDefName, u"PCM");
    // The key names the sound definition that a new store already holds; the last check of the
    // loop resolves it to that name.
    EXPECT_TRUE(codec->AppendWeakKey(0x2302, AUID::Of("01030202-0200-0000-060e-2b3404010101")));
    dict->Append(0x2607, std::move(codec));

    // The same store is saved twice, so the first save must leave it fit for another.
    for (unsigned sector : {4096u, 512u}) {
        SaveOptions opt;
        opt.sectorSize = sector;
        auto back = SaveAndOpen(*s, opt);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->SourceSectorSize(), sector);
        std::string why;
        // Compares from the root down with the store in memory. The checks after it look at single
        // values through the calls a reader would use.
        EXPECT_TRUE(SameObject(s->Root(), back->Root(), why, "")) << why;
        EXPECT_TRUE(ClosureProblems(*back).empty());
        WalkStats st = WalkAll(*back);
        EXPECT_EQ(st.unresolved, 0u);
        Object* m = back->Content()->FindInSet(pids::kContentMobs, TestMobId(3));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->String(0x4402), u"M\u00f6b \u65e5\u672c");
        Object* sq = m->ElementAt(0x4403, 0)->Child(0x4803);
        EXPECT_EQ(sq->Resolve(0x0201)->String(pids::kDefName), u"DataDef_Picture");
        Object* ns = sq->ElementAt(0x1001, 0);
        EXPECT_EQ(ns->FormOf(0x0c01), StoredForm::StrongRefVector);
        // An empty vector must come back present with a count of 0, not as a missing property.
        EXPECT_EQ(ns->Count(0x0c01), 0u);
        // Compares pointers: the reference resolves to the very object in the reopened dictionary,
        // not to a copy of it.
        EXPECT_EQ(ns->Resolve(0x0201), back->Dictionary()->FindInSet(pids::kDictDataDefinitions, kPicture));
        DataStream* got = back->Content()->ElementAt(pids::kContentEssenceData, 0)->Stream(0x2702);
        Bytes all;
        ASSERT_TRUE(got && got->ReadAll(all));
        EXPECT_EQ(all, essence);
        uint8_t part[8];
        size_t n = 0;
        // Bytes 4095 to 4102 straddle offset 4096, a sector boundary in both sizes, so the read
        // has to join two sectors. The first byte expected is 4095 * 7 mod 256 = 249.
        ASSERT_TRUE(got->Read(4095, part, 8, &n));
        EXPECT_EQ(n, 8u);
        EXPECT_EQ(part[0], essence[4095]);
        Object* c = back->Dictionary()->ElementAt(0x2607, 0);
        EXPECT_EQ(c->ResolveAt(0x2302, 0)->String(pids::kDefName), u"DataDef_Sound");
    }
}

TEST(StoreBuild, WritesWhateverItIsGiven) {
    // No semantic checks: an unresolvable weak reference, an unknown class, an unknown pid, a
    // duplicate key and an odd stored form are all written as given.
    auto s = Store::Create();
    auto mob = s->NewObject(kCompositionMob);
    mob->SetMobID(0x4401, TestMobId(4));
    auto odd = s->NewObject(AUID::Of("12345678-9abc-def0-1122-334455667788"));
    // The path leads to a set of definitions, but no definition has a key of sixteen 0xEE bytes,
    // so the reference has nothing to resolve to.
    odd->SetWeak(0x0201, WeakRef{{2, 0x3b04, 0x2605}, pids::kDefIdentification, Bytes(16, 0xEE)});
    odd->SetRaw(0x7001, 0x86, Bytes{1, 2, 3});
    mob->Append(0x4403, std::move(odd));
    s->Content()->Append(pids::kContentMobs, std::move(mob));
    auto dup = s->NewObject(kCompositionMob);
    dup->SetMobID(0x4401, TestMobId(4));
    // This mob has the same id as the first. Append does not replace or reject it, so the count
    // below is 2.
    s->Content()->Append(pids::kContentMobs, std::move(dup));
    auto back = SaveAndOpen(*s);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Content()->Count(pids::kContentMobs), 2u);
    Object* o = back->Content()->ElementAt(pids::kContentMobs, 0)->ElementAt(0x4403, 0);
    // An unresolvable reference gives null and does not stop the file from opening.
    EXPECT_EQ(o->Resolve(0x0201), nullptr);
    EXPECT_EQ(o->FormOf(0x7001), StoredForm(0x86));
    EXPECT_EQ(Bytes(o->Raw(0x7001)->begin(), o->Raw(0x7001)->end()), (Bytes{1, 2, 3}));
    // Exactly one: the reference made above. The unknown class and pid add none.
    EXPECT_EQ(WalkAll(*back).unresolved, 1u);
}

// A value of 70000 bytes is over the limit of 65535, so the save returns false with a message and
// does not cut the value short.
TEST(StoreBuild, ValuesTooLargeForThePropertiesStreamFailTheSave) {
    auto s = Store::Create();
    s->Header()->SetData(0x7777, Bytes(70000, 1));
    Bytes out;
    std::string err;
    EXPECT_FALSE(s->SaveToMemory(out, &err));
    EXPECT_NE(err.find("larger than 65535"), std::string::npos) << err;
    SaveOptions bad;
    bad.sectorSize = 1024;
    EXPECT_FALSE(s->SaveToMemory(out, &err, bad));
}

// Moving a child hands over the same object, so raw pointers to it stay valid while its parent
// changes.
TEST(StoreBuild, ChildrenMoveBetweenParents) {
    auto s = Store::Create();
    auto a = s->NewObject(kTimelineMobSlot);
    Object* seq = a->SetChild(0x4803, s->NewObject(kSequence));
    seq->SetInt64(0x0202, 3);
    // Taking the child removes the property, clears the child's parent and gives the caller
    // ownership. A second take finds nothing and returns null.
    auto taken = a->TakeChild(0x4803);
    ASSERT_EQ(taken.get(), seq);
    EXPECT_FALSE(a->Has(0x4803));
    EXPECT_EQ(seq->Parent(), nullptr);
    EXPECT_EQ(a->TakeChild(0x4803), nullptr);
    auto b = s->NewObject(kTimelineMobSlot);
    EXPECT_EQ(b->SetChild(0x4803, std::move(taken)), seq);
    EXPECT_EQ(seq->Parent(), b.get());
    EXPECT_EQ(seq->ParentPid(), 0x4803);
    EXPECT_EQ(b->Child(0x4803)->Int(0x0202), 3);
}

// Lookup by key has to follow appends, key changes and removals made between lookups.
TEST(StoreBuild, SetLookupFollowsChanges) {
    auto s = Store::Create();
    Object* content = s->Content();
    for (uint8_t i = 0; i < 50; ++i) {
        auto m = s->NewObject(kCompositionMob);
        m->SetMobID(0x4401, TestMobId(i));
        // The miss before each append matters: a lookup that remembered "not found" would fail the
        // check just after it.
        EXPECT_EQ(content->FindInSet(pids::kContentMobs, TestMobId(i)), nullptr);
        content->Append(pids::kContentMobs, std::move(m));
        EXPECT_NE(content->FindInSet(pids::kContentMobs, TestMobId(i)), nullptr);
    }
    Object* m7 = content->FindInSet(pids::kContentMobs, TestMobId(7));
    // The key is changed on the element, not through the set that holds it, yet the set must stop
    // finding it under 7 and find it under 200. That id is outside 0 to 49, so it meets no other
    // mob.
    m7->SetMobID(0x4401, TestMobId(200));
    EXPECT_EQ(content->FindInSet(pids::kContentMobs, TestMobId(7)), nullptr);
    EXPECT_EQ(content->FindInSet(pids::kContentMobs, TestMobId(200)), m7);
    // Removal shifts the rest down: mob 1 moves to index 0, and the 49 left fill indexes 0 to 48,
    // so index 49 gives null. The removed mob lives on in the returned pointer but is no longer
    // found.
    auto removed = content->RemoveAt(pids::kContentMobs, 0);
    EXPECT_EQ(removed->Parent(), nullptr);
    EXPECT_EQ(content->FindInSet(pids::kContentMobs, TestMobId(0)), nullptr);
    EXPECT_EQ(content->FindInSet(pids::kContentMobs, TestMobId(1)), content->ElementAt(pids::kContentMobs, 0));
    EXPECT_EQ(content->ElementAt(pids::kContentMobs, 49), nullptr);
    // Of two elements with one key, the first is found, while the index grows and once rebuilt.
    Object* first = content->FindInSet(pids::kContentMobs, TestMobId(5));
    // Checked after each append, so a change in how the lookup works as the set grows cannot let a
    // later twin win.
    for (int k = 0; k < 300; ++k) {
        auto twin = s->NewObject(kCompositionMob);
        twin->SetMobID(0x4401, TestMobId(5));
        content->Append(pids::kContentMobs, std::move(twin));
        ASSERT_EQ(content->FindInSet(pids::kContentMobs, TestMobId(5)), first);
    }
    (void)content->RemoveAt(pids::kContentMobs, 0);
    EXPECT_EQ(content->FindInSet(pids::kContentMobs, TestMobId(5)), first);
    EXPECT_EQ(content->FindInSet(pids::kContentMobs, TestMobId(200)), m7);
}

// A file with more mobs than one thread lays out: the bytes are those of one thread, with data
// streams among the mobs, and a property too large in one of them fails both saves alike.
TEST(StoreBuild, ThreadsLayOutTheBytesOfOneThread) {
    auto make = [](bool tooLarge) {
        auto s = Store::Create();
        Object* content = s->Content();
        for (int i = 0; i < 1500; ++i) {
            auto m = s->NewObject(kCompositionMob);
            MobID id = TestMobId(uint8_t(i));
            // The byte passed to TestMobId wraps at 256, so the full index goes into Data1 to keep
            // 1500 ids distinct.
            id.material.Data1 = uint32_t(i);
            m->SetMobID(0x4401, id);
            // One to seven letters, so neighbouring mobs differ in size and a wrongly computed
            // offset would show in the bytes.
            m->SetString(0x4402, u"Mob " + std::u16string(size_t(i % 7 + 1), u'x'));
            auto slot = s->NewObject(kTimelineMobSlot);
            slot->SetUInt32(0x4801, uint32_t(i));
            auto seq = s->NewObject(kSequence);
            seq->SetInt64(0x0202, i);
            slot->SetChild(0x4803, std::move(seq));
            m->Append(0x4403, std::move(slot));
            // Picks mobs 7, 107 and so on to 1407. Their streams run from 287 bytes to 56287,
            // which falls on both sides of the 4096-byte mini-stream cutoff.
            if (i % 100 == 7) {
                const Bytes essence(7 + size_t(i) * 40, uint8_t(i));
                m->CreateStream(0x7F01)->Write(0, essence.data(), essence.size());
            }
            // Mob 1234 lies well into the list, so many good mobs come before the one that makes
            // the save fail.
            if (tooLarge && i == 1234) m->SetData(0x7F02, Bytes(70000, 1));
            content->Append(pids::kContentMobs, std::move(m));
        }
        return s;
    };
    for (bool tooLarge : {false, true}) {
        SCOPED_TRACE(tooLarge);
        auto s = make(tooLarge);
        Bytes one, apart;
        std::string errOne, errApart;
        SaveOptions single;
        single.threads = 1;
        SaveOptions four;
        four.threads = 4;
        const bool okOne = s->SaveToMemory(one, &errOne, single);
        const bool okApart = s->SaveToMemory(apart, &errApart, four);
        EXPECT_EQ(okOne, !tooLarge);
        EXPECT_EQ(okApart, okOne);
        // The message must not depend on which thread met the oversized value.
        EXPECT_EQ(errApart, errOne);
        if (!tooLarge) {
            ASSERT_FALSE(one.empty());
            EXPECT_TRUE(apart == one);
            std::string err;
            auto back = Store::OpenMemory(apart, &err);
            ASSERT_TRUE(back) << err;
            EXPECT_EQ(back->Content()->Count(pids::kContentMobs), 1500u);
        }
    }
}

// Decodes and formats raw bytes by type id, using a MetaDict with its built-in types and no Store.
TEST(StoreBuild, TypedValues) {
    MetaDict m;
    // An empty value means that DecodeInteger must refuse the bytes, for a wrong size or a type
    // that is not an integer.
    struct Case { const char* type; Bytes bytes; std::optional<int64_t> value; };
    const Case cases[] = {
        {"01010500-0000-0000-060e-2b3401040101", {0xFF}, -1},                   // Int8
        {"01010100-0000-0000-060e-2b3401040101", {0xFF}, 255},                  // UInt8
        {"01010600-0000-0000-060e-2b3401040101", {0x00, 0x80}, -32768},         // Int16
        {"01010300-0000-0000-060e-2b3401040101", {0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFFll}, // UInt32
        {"01012001-0000-0000-060e-2b3401040101", {1, 0, 0, 0, 0, 0, 0, 0}, 1},  // PositionType (rename)
        {"01040100-0000-0000-060e-2b3401040101", {1}, 1},                       // Boolean (enum)
        {"01010600-0000-0000-060e-2b3401040101", {0x00}, std::nullopt},         // wrong size
        {"01100200-0000-0000-060e-2b3401040101", {0x41, 0}, std::nullopt},      // not an integer
    };
    // The type decides the sign: the byte 0xFF is -1 as Int8 and 255 as UInt8. Bytes are
    // little-endian, so 00 80 is 0x8000, or -32768 as Int16.
    for (const Case& c : cases) EXPECT_EQ(DecodeInteger(m, AUID::Of(c.type), c.bytes), c.value) << c.type;
    EXPECT_EQ(EnumName(m, AUID::Of("01040100-0000-0000-060e-2b3401040101"), Bytes{1}), u"True");
    EXPECT_EQ(FormatValue(m, AUID::Of("03010100-0000-0000-060e-2b3401040101"), Encode(Rational{25, 1})),
              "{Numerator=25, Denominator=1}");
    EXPECT_EQ(FormatValue(m, AUID::Of("01100200-0000-0000-060e-2b3401040101"), EncodeString(u"ab")), "\"ab\"");
    IndirectValue iv{0x4C, AUID::Of("01010700-0000-0000-060e-2b3401040101"), Bytes{5, 0, 0, 0}};
    // The value carries its own type id, so the text names that type before the number.
    EXPECT_EQ(FormatValue(m, AUID::Of("04100300-0000-0000-060e-2b3401040101"), EncodeIndirect(iv)), "aafInt32:5");
    EXPECT_FALSE(DecodeIndirect(Bytes(16, 0)));
    EXPECT_EQ(DecodeString(Bytes{0x41, 0, 0x42, 0}), u"AB"); // no terminator
    // The empty string in the middle must not be taken for the end of the array.
    EXPECT_EQ(DecodeStringArray(EncodeStringArray({u"a", u"", u"bc"})), (std::vector<std::u16string>{u"a", u"", u"bc"}));
    // value_or(0) accepts either no size or a size of zero for an id that names no type.
    EXPECT_EQ(m.FixedSize(AUID::Of("01011510-0000-0000-060e-2b3401010101")).value_or(0), 0u); // not a type id
    EXPECT_EQ(m.FixedSize(AUID::Of("01030200-0000-0000-060e-2b3401040101")), 32u);                // MobIDType
    EXPECT_EQ(m.FormOf(AUID::Of("05050700-0000-0000-060e-2b3401040101")), StoredForm::StrongRefSet);   // MobStrongReferenceSet
    EXPECT_EQ(m.FormOf(AUID::Of("05060500-0000-0000-060e-2b3401040101")), StoredForm::StrongRefVector); // MobSlot vector
    // The same path of pids that the unresolvable reference in WritesWhateverItIsGiven is given.
    EXPECT_EQ(m.TargetPath(AUID::Of("05010300-0000-0000-060e-2b3401040101")), (std::vector<uint16_t>{2, 0x3b04, 0x2605}));
    // Parse accepts braces and upper case, while the truncated id below is refused.
    auto a = AUID::Parse("{0D010101-0101-2F00-060E-2B3402060101}");
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, ids::kHeader);
    EXPECT_EQ(AUID::FromBytes(a->ToBytes()), a);
    EXPECT_FALSE(AUID::Parse("0d010101-0101"));
}

} // namespace

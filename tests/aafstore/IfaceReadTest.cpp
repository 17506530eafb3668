// Reading files through the interfaces: every fixture walked, the orders, type tests and text
// rules the reader depends on, generic property access, and damaged input.
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "IfaceTestHelpers.h"

using namespace ifacetest;

namespace {

// Tallies of one walk. The maps are keyed by class name in UTF-8, so they compare directly with
// the count maps that SummaryCounts reads from a fixture's note.
struct Counts {
    std::map<std::string, int> mobs, components, parameters;
    int controlPoints = 0;
    int failures = 0;
    std::vector<std::string> errors;
};

// Every failure raises the count, but only the first ten messages are kept, so a badly damaged
// file cannot flood the test output. The total in failures therefore stays exact even when errors
// is cut short.
void Fail(Counts& c, const std::string& what, AAFRESULT r) {
    ++c.failures;
    if (c.errors.size() < 10) c.errors.push_back(what + ": " + ResultName(r));
}

void WalkSegment(IAAFComponent* comp, Counts& c, int depth);

// Counts each parameter of an operation group by class and reads its value in full. A parameter is
// either constant, with one value, or varying, with a list of control points that each hold a time
// and a value. Failures go into Counts and the loop carries on, so one bad parameter does not hide
// the ones after it.
void WalkParameters(IAAFOperationGroup* og, Counts& c) {
    Ptr<IEnumAAFParameters> params;
    if (AAFRESULT r = og->GetParameters(&params); r < 0) return Fail(c, "GetParameters", r);
    Ptr<IAAFParameter> p;
    while (params->NextOne(&p) == AAFRESULT_SUCCESS) {
        c.parameters[U8(ClassName(p.get()))]++;
        aafUID_t id;
        Ptr<IAAFParameterDef> pd;
        if (AAFRESULT r = p->GetParameterDefinition(&pd); r < 0) Fail(c, "GetParameterDefinition", r);
        else if (AAFRESULT r2 = pd->GetAUID(&id); r2 < 0) Fail(c, "ParameterDef GetAUID", r2);
        if (auto cv = p.As<IAAFConstantValue>()) {
            aafUInt32 len = 0, got = 0;
            if (AAFRESULT r = cv->GetValueBufLen(&len); r < 0) { Fail(c, "ConstantValue GetValueBufLen", r); continue; }
            // The extra byte keeps the vector non-empty, so data() is a usable pointer even for a
            // value of length 0. The length passed to GetValue is still the exact one, and got
            // must match it.
            std::vector<aafUInt8> buf(len + 1);
            if (AAFRESULT r = cv->GetValue(len, buf.data(), &got); r < 0 || got != len) Fail(c, "ConstantValue GetValue", r);
        } else if (auto vv = p.As<IAAFVaryingValue>()) {
            aafUInt32 n = 0;
            vv->CountControlPoints(&n);
            for (aafUInt32 i = 0; i < n; ++i) {
                Ptr<IAAFControlPoint> cp;
                if (AAFRESULT r = vv->GetControlPointAt(i, &cp); r < 0) { Fail(c, "GetControlPointAt", r); continue; }
                ++c.controlPoints;
                aafRational_t t;
                aafUInt32 len = 0, got = 0;
                if (AAFRESULT r = cp->GetTime(&t); r < 0) Fail(c, "ControlPoint GetTime", r);
                if (AAFRESULT r = cp->GetValueBufLen(&len); r < 0) { Fail(c, "ControlPoint GetValueBufLen", r); continue; }
                std::vector<aafUInt8> buf(len + 1);
                if (AAFRESULT r = cp->GetValue(len, buf.data(), &got); r < 0) Fail(c, "ControlPoint GetValue", r);
            }
            // Indexes run from 0 to n - 1, so n itself is the first invalid one. With no control
            // points this asks for index 0, which must fail in the same way.
            Ptr<IAAFControlPoint> past;
            EXPECT_EQ(vv->GetControlPointAt(n, &past), AAFRESULT_BADINDEX);
        }
    }
}

// Counts the component, then goes down by the first interface that matches. Containers recurse
// with depth + 1, while timecodes and events only have their own data read. A component that
// matches no branch, such as a source clip, is a leaf: it is counted and its data definition is
// read, nothing more.
void WalkSegment(IAAFComponent* comp, Counts& c, int depth) {
    // Bounds the recursion, so a file whose components nest endlessly ends in a test failure
    // instead of exhausting the stack. ASSERT leaves only this call; the callers go on with the
    // next component.
    ASSERT_LT(depth, 64);
    c.components[U8(ClassName(comp))]++;
    Ptr<IAAFDataDef> dd;
    if (AAFRESULT r = comp->GetDataDef(&dd); r < 0) Fail(c, "GetDataDef", r);
    // As belongs to Ptr, so the raw pointer is wrapped before the type tests that follow.
    Ptr<IAAFComponent> self(comp);
    if (auto seq = self.As<IAAFSequence>()) {
        Ptr<IEnumAAFComponents> e;
        ASSERT_EQ(seq->GetComponents(&e), AAFRESULT_SUCCESS);
        Ptr<IAAFComponent> k;
        while (e->NextOne(&k) == AAFRESULT_SUCCESS) WalkSegment(k.get(), c, depth + 1);
    } else if (auto tr = self.As<IAAFTransition>()) {
        // A transition holds its effect as an operation group. It is walked like any other
        // component, so the group also appears in the component counts and its parameters are
        // read.
        Ptr<IAAFOperationGroup> og;
        aafPosition_t cut;
        if (AAFRESULT r = tr->GetCutPoint(&cut); r < 0) Fail(c, "GetCutPoint", r);
        if (AAFRESULT r = tr->GetOperationGroup(&og); r < 0) Fail(c, "Transition GetOperationGroup", r);
        else WalkSegment(og.get(), c, depth + 1);
    } else if (auto og = self.As<IAAFOperationGroup>()) {
        Ptr<IAAFOperationDef> od;
        aafUID_t id;
        if (AAFRESULT r = og->GetOperationDefinition(&od); r < 0) Fail(c, "GetOperationDefinition", r);
        else if (AAFRESULT r2 = od.As<IAAFDefObject>()->GetAUID(&id); r2 < 0) Fail(c, "OperationDef GetAUID", r2);
        aafUInt32 n = 0;
        og->CountSourceSegments(&n);
        for (aafUInt32 i = 0; i < n; ++i) {
            Ptr<IAAFSegment> s;
            if (AAFRESULT r = og->GetInputSegmentAt(i, &s); r < 0) Fail(c, "GetInputSegmentAt", r);
            else WalkSegment(s.get(), c, depth + 1);
        }
        WalkParameters(og.get(), c);
    } else if (auto ns = self.As<IAAFNestedScope>()) {
        aafUInt32 n = 0;
        ns->CountSegments(&n);
        for (aafUInt32 i = 0; i < n; ++i) {
            Ptr<IAAFSegment> s;
            if (AAFRESULT r = ns->GetSegmentAt(i, &s); r < 0) Fail(c, "NestedScope GetSegmentAt", r);
            else WalkSegment(s.get(), c, depth + 1);
        }
    } else if (auto eg = self.As<IAAFEssenceGroup>()) {
        aafUInt32 n = 0;
        eg->CountChoices(&n);
        for (aafUInt32 i = 0; i < n; ++i) {
            Ptr<IAAFSegment> s;
            if (AAFRESULT r = eg->GetChoiceAt(i, &s); r < 0) Fail(c, "GetChoiceAt", r);
            else WalkSegment(s.get(), c, depth + 1);
        }
    } else if (auto pd = self.As<IAAFPulldown>()) {
        Ptr<IAAFSegment> s;
        if (AAFRESULT r = pd->GetInputSegment(&s); r < 0) Fail(c, "Pulldown GetInputSegment", r);
        else WalkSegment(s.get(), c, depth + 1);
    } else if (auto sel = self.As<IAAFSelector>()) {
        Ptr<IAAFSegment> s;
        // Only the selected segment is followed, and a selector that yields none is not recorded
        // as a failure. The alternates are not visited, so they do not enter the component counts
        // that are compared with the fixture's note.
        if (sel->GetSelectedSegment(&s) == AAFRESULT_SUCCESS) WalkSegment(s.get(), c, depth + 1);
    } else if (auto tc = self.As<IAAFTimecode>()) {
        aafTimecode_t t;
        if (AAFRESULT r = tc->GetTimecode(&t); r < 0) Fail(c, "GetTimecode", r);
    } else if (auto ev = self.As<IAAFEvent>()) {
        aafPosition_t pos;
        if (AAFRESULT r = ev->GetPosition(&pos); r < 0) Fail(c, "Event GetPosition", r);
    }
}

// Walks header, mobs, slots and segments in that order and returns the tallies. It checks with
// EXPECT because the ASSERT macros return without a value and cannot be used in a function that
// returns one.
Counts WalkFile(IAAFFile* file) {
    Counts c;
    Ptr<IAAFHeader> header;
    EXPECT_EQ(file->GetHeader(&header), AAFRESULT_SUCCESS);
    // EXPECT does not stop the function, so a missing header has to end the walk here, before it
    // is dereferenced.
    if (!header) return c;
    Ptr<IEnumAAFMobs> mobs;
    EXPECT_EQ(header->GetMobs(nullptr, &mobs), AAFRESULT_SUCCESS);
    Ptr<IAAFMob> mob;
    while (mobs->NextOne(&mob) == AAFRESULT_SUCCESS) {
        c.mobs[U8(ClassName(mob.get()))]++;
        AAFRESULT rc;
        // The text itself is dropped. The call is made for rc, which shows whether the name could
        // be read.
        Text(mob.get(), &IAAFMob::GetNameBufLen, &IAAFMob::GetName, &rc);
        if (rc < 0) Fail(c, "Mob GetName", rc);
        if (auto sm = mob.As<IAAFSourceMob>()) {
            Ptr<IAAFEssenceDescriptor> d;
            if (AAFRESULT r = sm->GetEssenceDescriptor(&d); r < 0) Fail(c, "GetEssenceDescriptor", r);
        }
        Ptr<IEnumAAFMobSlots> slots;
        EXPECT_EQ(mob->GetSlots(&slots), AAFRESULT_SUCCESS);
        Ptr<IAAFMobSlot> slot;
        while (slots->NextOne(&slot) == AAFRESULT_SUCCESS) {
            Ptr<IAAFSegment> seg;
            // WalkSegment dereferences its argument at once, so a slot without a readable segment
            // is recorded and skipped.
            if (AAFRESULT r = slot->GetSegment(&seg); r < 0) { Fail(c, "GetSegment", r); continue; }
            WalkSegment(seg.get(), c, 0);
        }
    }
    return c;
}

// A file that is missing gives an empty string rather than an error. SummaryCounts then finds no
// summary, and the caller skips the comparison of counts.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The "summary" block of a fixture note, as maps of counts (a small reader for that block's
// flat objects of integers).
std::map<std::string, int> SummaryCounts(const std::string& json, const std::string& key) {
    std::map<std::string, int> out;
    // The key is searched only from the summary onwards, so the same key earlier in the note is
    // not picked up. A missing summary or key gives an empty map.
    size_t s = json.find("\"summary\"");
    if (s == std::string::npos) return out;
    size_t k = json.find("\"" + key + "\"", s);
    if (k == std::string::npos) return out;
    // The first closing brace ends the object, which is why the values have to be plain integers:
    // a nested object would cut the body short.
    size_t open = json.find('{', k), close = json.find('}', open);
    std::string body = json.substr(open + 1, close - open - 1);
    size_t pos = 0;
    // Each round takes one name and its number, then moves to the next comma. For the body "A": 3,
    // "B": 12 the first round stores A = 3 and stops at the comma, the second stores B = 12, finds
    // no further comma and leaves the loop. An empty object has no quote and gives an empty map.
    while ((pos = body.find('"', pos)) != std::string::npos) {
        size_t end = body.find('"', pos + 1);
        std::string name = body.substr(pos + 1, end - pos - 1);
        size_t colon = body.find(':', end);
        // atoi skips the blanks after the colon and stops at the first character that is not a
        // digit, so the rest of the body does not disturb the number.
        out[name] = std::atoi(body.c_str() + colon + 1);
        pos = body.find_first_of(",", colon);
        if (pos == std::string::npos) break;
    }
    return out;
}

// The parameter is the path of one fixture, so each TEST_P of this suite runs once per file.
class FixtureRead : public ::testing::TestWithParam<fs::path> {};

TEST_P(FixtureRead, EveryMobSlotAndSegmentReads) {
    AAFRESULT rc;
    Ptr<IAAFFile> file = OpenRead(GetParam(), &rc);
    ASSERT_EQ(rc, AAFRESULT_SUCCESS) << ResultName(rc);
    Counts c = WalkFile(file.get());
    for (auto& e : c.errors) ADD_FAILURE() << e;
    EXPECT_EQ(c.failures, 0);
    // The note lies beside the fixture under the same stem, with the extension .json.
    fs::path note = GetParam();
    note.replace_extension(".json");
    std::string json = ReadAll(note);
    auto mobs = SummaryCounts(json, "mob_counts");
    // A fixture without a note, or with a note that has no mob counts, is checked for read
    // failures only. Where counts exist, map equality demands the same class names as well as the
    // same numbers, so a class that the walk misses or adds fails the test.
    if (!mobs.empty()) {
        EXPECT_EQ(c.mobs, mobs);
        EXPECT_EQ(c.components, SummaryCounts(json, "component_counts"));
        EXPECT_EQ(c.parameters, SummaryCounts(json, "parameter_counts"));
    }
    EXPECT_EQ(file->Close(), AAFRESULT_SUCCESS);
}

// Every property of every object reachable from the header, through generic access.
int WalkProperties(IAAFObject* obj, int depth, std::set<IAAFObject*>& seen, std::vector<std::string>& errors);

// Returns how many objects were newly reached through this value. Strong references lead to an
// object and back into WalkProperties; arrays and sets are taken element by element. Every other
// category counts as 0, so weak references are not followed.
int WalkValue(IAAFPropertyValue* v, int depth, std::set<IAAFObject*>& seen, std::vector<std::string>& errors) {
    Ptr<IAAFTypeDef> t;
    if (v->GetType(&t) < 0) return 0; // a type the file does not declare
    eAAFTypeCategory_t cat;
    t->GetTypeCategory(&cat);
    int n = 0;
    if (cat == kAAFTypeCatStrongObjRef) {
        Ptr<IAAFObject> o;
        // The requested id is that of IAAFObject, so the pointer written through the IUnknown** is
        // an IAAFObject pointer and matches the type of o.
        if (t.As<IAAFTypeDefObjectRef>()->GetObject(v, IID_IAAFObject, reinterpret_cast<IUnknown**>(o.outv())) == AAFRESULT_SUCCESS)
            n += WalkProperties(o.get(), depth + 1, seen, errors);
        else
            errors.push_back("strong reference without object");
    } else if (cat == kAAFTypeCatVariableArray || cat == kAAFTypeCatSet) {
        Ptr<IEnumAAFPropertyValues> e;
        AAFRESULT r = cat == kAAFTypeCatSet ? t.As<IAAFTypeDefSet>()->GetElements(v, &e)
                                            : t.As<IAAFTypeDefVariableArray>()->GetElements(v, &e);
        // A collection whose elements cannot be enumerated adds no objects and is not reported as
        // an error.
        if (r < 0) return n;
        // Elements keep the depth of their collection. Only a step through a strong reference
        // raises it, so the limit in WalkProperties counts nested objects, not nested values.
        Ptr<IAAFPropertyValue> el;
        while (e->NextOne(&el) == AAFRESULT_SUCCESS) n += WalkValue(el.get(), depth, seen, errors);
    }
    return n;
}

// Counts this object and all objects first reached through its properties. An object already in
// seen returns 0, which ends cycles and keeps shared objects from being counted twice. The depth
// is tested before the insertion, so an object refused for its depth is not marked as seen.
int WalkProperties(IAAFObject* obj, int depth, std::set<IAAFObject*>& seen, std::vector<std::string>& errors) {
    if (depth > 100 || !seen.insert(obj).second) return 0;
    int n = 1;
    Ptr<IEnumAAFProperties> props;
    if (obj->GetProperties(&props) < 0) {
        errors.push_back("GetProperties failed");
        return n;
    }
    // Ids must rise strictly. After 0x5001, an id of 0x5003 passes, while a second 0x5001 is
    // reported. Because the start value is 0, a property with id 0 is reported too.
    aafUInt16 lastPid = 0;
    Ptr<IAAFProperty> p;
    while (props->NextOne(&p) == AAFRESULT_SUCCESS) {
        Ptr<IAAFPropertyDef> pd;
        Ptr<IAAFPropertyValue> v;
        if (p->GetDefinition(&pd) < 0 || p->GetValue(&v) < 0) {
            errors.push_back("property without definition or value");
            continue;
        }
        aafPropertyID_t pid = 0;
        pd->GetLocalID(&pid);
        if (pid <= lastPid) errors.push_back("properties not in ascending pid order");
        lastPid = pid;
        n += WalkValue(v.get(), depth, seen, errors);
    }
    return n;
}

TEST_P(FixtureRead, EveryObjectReadsThroughGenericAccess) {
    Ptr<IAAFFile> file = OpenRead(GetParam());
    ASSERT_TRUE(file);
    Ptr<IAAFHeader> header;
    ASSERT_EQ(file->GetHeader(&header), AAFRESULT_SUCCESS);
    std::set<IAAFObject*> seen;
    std::vector<std::string> errors;
    int objects = WalkProperties(header.get(), 0, seen, errors);
    // The header alone counts as 1, so this fails if the walk stops at or just below the header
    // without reporting an error.
    EXPECT_GT(objects, 3);
    for (size_t i = 0; i < errors.size() && i < 5; ++i) ADD_FAILURE() << errors[i];
}

// Joins the two folders whose files must open without failure. The damaged fixtures stay out,
// since there a failed open is an accepted result.
std::vector<fs::path> ReadableFixtures() {
    auto v = FixtureFiles("real");
    auto s = FixtureFiles("synthetic");
    v.insert(v.end(), s.begin(), s.end());
    return v;
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so any other
// character becomes an underscore. The names must also be unique: stems such as a-b and a.b would
// both turn into a_b and clash.
std::string FixtureName(const ::testing::TestParamInfo<fs::path>& info) {
    std::string n = info.param.stem().string();
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureRead, ::testing::ValuesIn(ReadableFixtures()), FixtureName);
// Without fixtures the list of values is empty and no test is generated. GoogleTest would report
// that as a failure unless the suite is marked like this.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FixtureRead);

// Opens a fixture and returns its header, or a null header if the file does not open. The file
// goes back through the parameter so that the caller holds it for as long as it uses the header.
Ptr<IAAFHeader> HeaderOf(const std::string& rel, Ptr<IAAFFile>& file) {
    file = OpenRead(FixturesDir() / rel);
    Ptr<IAAFHeader> h;
    if (file) (void)file->GetHeader(&h);
    return h;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would run on with a null header.
#define NEED_FIXTURE(h) \
    if (!h) GTEST_SKIP() << "fixtures not present"

TEST(IfaceRead, MobsComeInMobIDByteOrderAndFilterByKind) {
    Ptr<IAAFFile> file;
    auto h = HeaderOf("real/MC_Fades.aaf", file);
    NEED_FIXTURE(h);
    Ptr<IEnumAAFMobs> all;
    ASSERT_EQ(h->GetMobs(nullptr, &all), AAFRESULT_SUCCESS);
    std::vector<aafMobID_t> ids;
    Ptr<IAAFMob> m;
    while (all->NextOne(&m) == AAFRESULT_SUCCESS) {
        aafMobID_t id;
        ASSERT_EQ(m->GetMobID(&id), AAFRESULT_SUCCESS);
        ids.push_back(id);
    }
    ASSERT_EQ(ids.size(), 8u);
    // The comparison is strict, so it rules out duplicate ids as well as a wrong order.
    for (size_t i = 1; i < ids.size(); ++i) EXPECT_LT(CompareMobIDs(ids[i - 1], ids[i]), 0);
    // Reaching the end is a lasting state of the enumerator: a further call reports it again, and
    // only Reset makes the first mob available once more.
    EXPECT_EQ(all->NextOne(&m), AAFRESULT_NO_MORE_OBJECTS);
    EXPECT_EQ(all->Reset(), AAFRESULT_SUCCESS);
    EXPECT_EQ(all->NextOne(&m), AAFRESULT_SUCCESS);

    aafSearchCrit_t crit;
    // The tag says which member of tags holds the criterion, so both have to be set together.
    crit.searchTag = kAAFByMobKind;
    crit.tags.mobKind = kAAFMasterMob;
    Ptr<IEnumAAFMobs> masters;
    ASSERT_EQ(h->GetMobs(&crit, &masters), AAFRESULT_SUCCESS);
    // Count does not use up the enumerator; the loop after it still visits the mobs and confirms
    // the class of each.
    EXPECT_EQ(masters->Count(), 2u);
    while (masters->NextOne(&m) == AAFRESULT_SUCCESS) EXPECT_TRUE(m.As<IAAFMasterMob>());
    crit.tags.mobKind = kAAFCompMob;
    Ptr<IEnumAAFMobs> comps;
    ASSERT_EQ(h->GetMobs(&crit, &comps), AAFRESULT_SUCCESS);
    EXPECT_EQ(comps->Count(), 1u);

    // Look-up by id, and the miss.
    Ptr<IAAFMob> found;
    EXPECT_EQ(h->LookupMob(ids[3], &found), AAFRESULT_SUCCESS);
    aafMobID_t back;
    found->GetMobID(&back);
    EXPECT_EQ(back, ids[3]);
    aafMobID_t none = ids[3];
    // Inverting all bits of one field gives an id that differs from ids[3] and is not in this
    // file, which provokes the miss.
    none.material.Data1 ^= 0xFFFFFFFF;
    EXPECT_EQ(h->LookupMob(none, &found), AAFRESULT_MOB_NOT_FOUND);
    Ptr<IAAFEssenceData> ed;
    EXPECT_LT(h->LookupEssenceData(ids[0], &ed), 0);
}

TEST(IfaceRead, TypeTestsFollowTheClassHierarchy) {
    Ptr<IAAFFile> file;
    auto h = HeaderOf("real/MC_Markers.aaf", file);
    NEED_FIXTURE(h);
    Ptr<IEnumAAFMobs> mobs;
    ASSERT_EQ(h->GetMobs(nullptr, &mobs), AAFRESULT_SUCCESS);
    int markers = 0, fileDescs = 0;
    Ptr<IAAFMob> m;
    while (mobs->NextOne(&m) == AAFRESULT_SUCCESS) {
        // The "2" interfaces always answer and are the same object.
        Ptr<IAAFMob2> m2;
        ASSERT_EQ(m->QueryInterface(IID_IAAFMob2, m2.outv()), AAFRESULT_SUCCESS);
        EXPECT_EQ(static_cast<IAAFMob*>(m2.get()), m.get());
        Ptr<IAAFObject> o1 = m.As<IAAFObject>(), o2 = m2.As<IAAFObject>();
        // WalkProperties depends on this: it recognises visited objects by their IAAFObject
        // pointer, so two pointers for one object would make it count the object twice.
        EXPECT_EQ(o1.get(), o2.get()); // one identity per object
        if (auto sm = m.As<IAAFSourceMob>()) {
            Ptr<IAAFEssenceDescriptor> d;
            ASSERT_EQ(sm->GetEssenceDescriptor(&d), AAFRESULT_SUCCESS);
            if (ClassName(d.get()) == u"PCMDescriptor") {
                EXPECT_TRUE(d.As<IAAFFileDescriptor>());
                // A PCM descriptor answers to both parent interfaces, file and sound, but not to
                // the image branch beside them.
                EXPECT_TRUE(d.As<IAAFSoundDescriptor>());
                EXPECT_FALSE(d.As<IAAFDigitalImageDescriptor>());
                ++fileDescs;
            }
        }
        Ptr<IEnumAAFMobSlots> slots;
        m->GetSlots(&slots);
        Ptr<IAAFMobSlot> s;
        while (slots->NextOne(&s) == AAFRESULT_SUCCESS) {
            if (!s.As<IAAFEventMobSlot>()) continue;
            EXPECT_TRUE(s.As<IAAFMobSlot>());
            EXPECT_FALSE(s.As<IAAFTimelineMobSlot>());
            aafUInt32 phys = 0;
            EXPECT_EQ(s->GetPhysicalNum(&phys), AAFRESULT_SUCCESS);
            Ptr<IAAFSegment> seg;
            ASSERT_EQ(s->GetSegment(&seg), AAFRESULT_SUCCESS);
            auto seq = seg.As<IAAFSequence>();
            ASSERT_TRUE(seq);
            Ptr<IEnumAAFComponents> comps;
            seq->GetComponents(&comps);
            Ptr<IAAFComponent> c;
            while (comps->NextOne(&c) == AAFRESULT_SUCCESS) {
                EXPECT_EQ(ClassName(c.get()), u"DescriptiveMarker");
                EXPECT_TRUE(c.As<IAAFCommentMarker>()); // a DescriptiveMarker passes as a CommentMarker
                auto ev = c.As<IAAFEvent>();
                ASSERT_TRUE(ev);
                aafUInt32 len = 0;
                EXPECT_EQ(ev->GetCommentBufLen(&len), AAFRESULT_SUCCESS);
                // Lengths are in bytes with the terminator included, so an empty comment would
                // give 2. Anything above that means real text.
                EXPECT_GT(len, 2u);
                EXPECT_FALSE(c.As<IAAFSourceClip>());
                EXPECT_FALSE(c.As<IAAFTransition>());
                ++markers;
            }
        }
    }
    EXPECT_EQ(markers, 2); // the third marker of the file sits in a timeline slot
    EXPECT_EQ(fileDescs, 1);
}

// The outcome of a type test is remembered by class and id: it must stay that of the C++ class
// when asked again, for objects of other classes in between, and on another thread.
TEST(IfaceRead, TypeTestsAnswerTheSameWhenAskedAgain) {
    Ptr<IAAFFile> file;
    auto h = HeaderOf("real/MC_Markers.aaf", file);
    NEED_FIXTURE(h);
    // Pairs an interface id with the C++ cast that gives the expected answer for it.
    struct Case {
        const aafIID_t* iid;
        void* (*cast)(IUnknown*);
    };
// The lambda captures nothing, so it converts to the plain function pointer in Case. The cast
// gives null for a class without the interface, and otherwise the very pointer that QueryInterface
// has to return.
#define CASE(I) Case{&IID_##I, [](IUnknown* u) -> void* { return dynamic_cast<I*>(u); }}
    const Case kCases[] = {CASE(IAAFMob),         CASE(IAAFSourceMob),    CASE(IAAFMasterMob),
                           CASE(IAAFCompositionMob), CASE(IAAFMobSlot),   CASE(IAAFEventMobSlot),
                           CASE(IAAFTimelineMobSlot), CASE(IAAFSegment),  CASE(IAAFSequence),
                           CASE(IAAFSourceClip),   CASE(IAAFCommentMarker)};
#undef CASE
    // Counts the answers that differ from the class's own cast.
    auto wrongAnswers = [&] {
        int wrong = 0, asked = 0;
        auto ask = [&](IUnknown* u) {
            for (const Case& c : kCases) {
                void* p = nullptr;
                const bool found = u->QueryInterface(*c.iid, &p) == AAFRESULT_SUCCESS;
                // Adds 1 when the pointer differs from the cast or when the result code disagrees
                // with the pointer, for example success with a null pointer. Both errors at once
                // still count as one wrong answer.
                wrong += p != c.cast(u) || found != (p != nullptr);
                ++asked;
                // A successful QueryInterface hands out a counted reference, which has to be given
                // back here because no Ptr holds it.
                if (found) static_cast<IUnknown*>(static_cast<IAAFObject*>(p))->Release();
            }
        };
        Ptr<IEnumAAFMobs> mobs;
        EXPECT_EQ(h->GetMobs(nullptr, &mobs), AAFRESULT_SUCCESS);
        Ptr<IAAFMob> m;
        while (mobs && mobs->NextOne(&m) == AAFRESULT_SUCCESS) {
            ask(m.get());
            Ptr<IEnumAAFMobSlots> slots;
            m->GetSlots(&slots);
            Ptr<IAAFMobSlot> s;
            while (slots && slots->NextOne(&s) == AAFRESULT_SUCCESS) {
                ask(s.get());
                Ptr<IAAFSegment> seg;
                if (s->GetSegment(&seg) == AAFRESULT_SUCCESS) ask(seg.get());
            }
        }
        // Guards against a pass with nothing asked. Each object is asked for 11 interfaces, so at
        // least five objects are needed: four give 44, five give 55.
        EXPECT_GT(asked, 50);
        return wrong;
    };
    EXPECT_EQ(wrongAnswers(), 0);
    // The second run repeats the same questions, so it covers answers that are already remembered.
    EXPECT_EQ(wrongAnswers(), 0);
    // The same variable holding one id after another: each answer is that of the id it holds.
    {
        Ptr<IEnumAAFMobs> mobs;
        ASSERT_EQ(h->GetMobs(nullptr, &mobs), AAFRESULT_SUCCESS);
        Ptr<IAAFMob> m;
        ASSERT_EQ(mobs->NextOne(&m), AAFRESULT_SUCCESS);
        // The id stays at one address while its value changes. An outcome remembered by the
        // address of the id instead of its value would give the answer of the previous case.
        aafIID_t id{};
        for (int round = 0; round < 2; ++round)
            for (const Case& c : kCases) {
                id = *c.iid;
                void* p = nullptr;
                const bool found = m->QueryInterface(id, &p) == AAFRESULT_SUCCESS;
                EXPECT_EQ(p, c.cast(m.get()));
                if (found) static_cast<IUnknown*>(static_cast<IAAFObject*>(p))->Release();
            }
    }
    // The start value is one that wrongAnswers cannot return, so a thread that never stored its
    // result fails the check. The join comes before the read, which keeps the two threads from
    // touching it at the same time.
    int other = -1;
    std::thread([&] { other = wrongAnswers(); }).join();
    EXPECT_EQ(other, 0);
}

TEST(IfaceRead, TextRulesAndAbsentProperties) {
    Ptr<IAAFFile> file;
    auto h = HeaderOf("real/MC_Markers.aaf", file);
    NEED_FIXTURE(h);
    Ptr<IAAFIdentification> id;
    ASSERT_EQ(h->GetLastIdentification(&id), AAFRESULT_SUCCESS);
    AAFRESULT rc;
    std::u16string company = Text(id.get(), &IAAFIdentification::GetCompanyNameBufLen, &IAAFIdentification::GetCompanyName, &rc);
    ASSERT_EQ(rc, AAFRESULT_SUCCESS);
    EXPECT_NE(U8(company).find("Avid"), std::string::npos);
    aafUInt32 len = 0;
    ASSERT_EQ(id->GetCompanyNameBufLen(&len), AAFRESULT_SUCCESS);
    EXPECT_EQ(len, (company.size() + 1) * 2); // bytes, NUL included
    std::vector<aafCharacter> small(len / 2, u'x');
    // The size passed is one character short of what the text needs. For a name of 4 characters
    // len is 10, the buffer holds 5 characters and 8 bytes are offered. The call must refuse, and
    // the last element, which lies beyond the offered size, must keep its x.
    EXPECT_EQ(id->GetCompanyName(small.data(), len - 2), AAFRESULT_SMALLBUF);
    EXPECT_EQ(small.back(), u'x'); // untouched

    Ptr<IEnumAAFMobs> mobs;
    h->GetMobs(nullptr, &mobs);
    Ptr<IAAFMob> m;
    int unnamedSlots = 0;
    while (mobs->NextOne(&m) == AAFRESULT_SUCCESS) {
        Ptr<IAAFMobSlot> s;
        aafNumSlots_t n = 0;
        m->CountSlots(&n);
        EXPECT_EQ(m->GetSlotAt(n, &s), AAFRESULT_BADINDEX);
        // The largest unsigned index would become -1 if it were handled as a signed number, so it
        // tests the range check from the other end.
        EXPECT_EQ(m->GetSlotAt(0xFFFFFFFF, &s), AAFRESULT_BADINDEX);
        for (aafUInt32 i = 0; i < n; ++i) {
            ASSERT_EQ(m->GetSlotAt(i, &s), AAFRESULT_SUCCESS);
            std::u16string name = Text(s.get(), &IAAFMobSlot::GetNameBufLen, &IAAFMobSlot::GetName, &rc);
            EXPECT_EQ(rc, AAFRESULT_SUCCESS); // absent names are empty, not a failure
            if (name.empty()) ++unnamedSlots;
            if (auto tl = s.As<IAAFTimelineMobSlot2>()) {
                aafPosition_t mark;
                AAFRESULT r = tl->GetMarkIn(&mark);
                // A mark is optional. Its absence has a result code of its own, unlike an absent
                // name, which reads as empty text with success.
                EXPECT_TRUE(r == AAFRESULT_SUCCESS || r == AAFRESULT_PROP_NOT_PRESENT) << ResultName(r);
            }
        }
        aafUID_t usage;
        AAFRESULT r = m->GetUsageCode(&usage);
        EXPECT_TRUE(r == AAFRESULT_SUCCESS || r == AAFRESULT_PROP_NOT_PRESENT);
    }
    // Makes sure the file really exercised the rule for absent names.
    EXPECT_GT(unnamedSlots, 0);
}

TEST(IfaceRead, MobAttributeListAndSubclipBeginThroughDefinitions) {
    Ptr<IAAFFile> file;
    auto h = HeaderOf("real/MC_Markers.aaf", file);
    NEED_FIXTURE(h);
    Ptr<IAAFDictionary> dict;
    ASSERT_EQ(h->GetDictionary(&dict), AAFRESULT_SUCCESS);
    Ptr<IAAFClassDef> compClass;
    ASSERT_EQ(dict->LookupClassDef(kAAFClassID_CompositionMob, &compClass), AAFRESULT_SUCCESS);
    Ptr<IAAFTypeDef> i64;
    ASSERT_EQ(dict->LookupTypeDef(kAAFTypeID_Int64, &i64), AAFRESULT_SUCCESS);
    eAAFTypeCategory_t cat;
    i64->GetTypeCategory(&cat);
    EXPECT_EQ(cat, kAAFTypeCatInt);
    // SubclipBegin is defined on Mob, so the look-up on CompositionMob searches the parents.
    Ptr<IAAFPropertyDef> sub;
    EXPECT_EQ(compClass->LookupPropertyDef(kAAFPropID_Mob_SubclipBegin, &sub), AAFRESULT_SUCCESS);
    Ptr<IAAFPropertyDef> nope;
    // The property belongs to SourceMob, a sibling of CompositionMob. The search goes up through
    // parents only, so it must not find it.
    EXPECT_EQ(compClass->LookupPropertyDef(kAAFPropID_SourceMob_EssenceDescription, &nope), AAFRESULT_OBJECT_NOT_FOUND);

    aafSearchCrit_t crit;
    crit.searchTag = kAAFByMobKind;
    crit.tags.mobKind = kAAFCompMob;
    Ptr<IEnumAAFMobs> comps;
    h->GetMobs(&crit, &comps);
    Ptr<IAAFMob> m;
    ASSERT_EQ(comps->NextOne(&m), AAFRESULT_SUCCESS);
    Ptr<IEnumAAFProperties> props;
    ASSERT_EQ(m->GetProperties(&props), AAFRESULT_SUCCESS);
    Ptr<IAAFProperty> p;
    std::map<std::string, std::string> attrs;
    while (props->NextOne(&p) == AAFRESULT_SUCCESS) {
        Ptr<IAAFPropertyDef> pd;
        p->GetDefinition(&pd);
        // The list is picked out by the name in its property definition. It is then read as an
        // array of strong references to objects, each holding a name and a value.
        if (Text(pd.get(), &IAAFPropertyDef::GetNameBufLen, &IAAFPropertyDef::GetName) != u"MobAttributeList") continue;
        Ptr<IAAFPropertyValue> v;
        ASSERT_EQ(p->GetValue(&v), AAFRESULT_SUCCESS);
        Ptr<IAAFTypeDef> t;
        v->GetType(&t);
        t->GetTypeCategory(&cat);
        ASSERT_EQ(cat, kAAFTypeCatVariableArray);
        auto va = t.As<IAAFTypeDefVariableArray>();
        aafUInt32 count = 0;
        va->GetCount(v.get(), &count);
        for (aafUInt32 i = 0; i < count; ++i) {
            Ptr<IAAFPropertyValue> ev;
            ASSERT_EQ(va->GetElementValue(v.get(), i, &ev), AAFRESULT_SUCCESS);
            Ptr<IAAFTypeDef> et;
            ev->GetType(&et);
            Ptr<IAAFObject> tagged;
            ASSERT_EQ(et.As<IAAFTypeDefObjectRef>()->GetObject(ev.get(), IID_IAAFObject, reinterpret_cast<IUnknown**>(tagged.outv())), AAFRESULT_SUCCESS);
            // First property: Name (0x5001), next: Value (0x5003).
            Ptr<IEnumAAFProperties> tp;
            tagged->GetProperties(&tp);
            Ptr<IAAFProperty> nameProp, valueProp;
            // Taking the first two properties by position works because properties come in
            // ascending id order, which WalkProperties checks for every readable fixture.
            ASSERT_EQ(tp->NextOne(&nameProp), AAFRESULT_SUCCESS);
            ASSERT_EQ(tp->NextOne(&valueProp), AAFRESULT_SUCCESS);
            Ptr<IAAFPropertyValue> nv, vv;
            nameProp->GetValue(&nv);
            valueProp->GetValue(&vv);
            Ptr<IAAFTypeDef> nt, vt;
            nv->GetType(&nt);
            vv->GetType(&vt);
            nt->GetTypeCategory(&cat);
            ASSERT_EQ(cat, kAAFTypeCatString);
            auto st = nt.As<IAAFTypeDefString>();
            aafUInt32 chars = 0;
            st->GetCount(nv.get(), &chars);
            // The additional zeroed character guarantees a terminator, so name.data() can be used
            // as text further down. GetElements takes its size in bytes, hence the factor of 2.
            std::vector<aafCharacter> name(chars + 1, 0);
            ASSERT_EQ(st->GetElements(nv.get(), reinterpret_cast<aafMemPtr_t>(name.data()), (chars + 1) * 2), AAFRESULT_SUCCESS);
            vt->GetTypeCategory(&cat);
            ASSERT_EQ(cat, kAAFTypeCatIndirect);
            Ptr<IAAFPropertyValue> actual;
            // An indirect value carries its own type along. It has to be unwrapped first; only the
            // type of the inner value says whether it is an integer.
            ASSERT_EQ(vt.As<IAAFTypeDefIndirect>()->GetActualValue(vv.get(), &actual), AAFRESULT_SUCCESS);
            Ptr<IAAFTypeDef> at;
            actual->GetType(&at);
            at->GetTypeCategory(&cat);
            // Values that are not integers keep this mark, so their names still enter the map.
            std::string value = "?";
            if (cat == kAAFTypeCatInt) {
                aafInt64 x = 0;
                // The 8 is the size in bytes of x, which receives the integer.
                ASSERT_EQ(at.As<IAAFTypeDefInt>()->GetInteger(actual.get(), &x, 8), AAFRESULT_SUCCESS);
                value = std::to_string(x);
            }
            attrs[U8(name.data())] = value;
        }
    }
    // Indexing a missing name inserts an empty string, so an absent attribute fails the comparison
    // instead of ending the test.
    EXPECT_EQ(attrs["_VERSION"], "2");
    EXPECT_EQ(attrs["_COLOR_R"], "32768");
    EXPECT_EQ(attrs["AudioPluginWindowTrack"], "32769");
}

TEST(IfaceRead, LocatorsEssenceDataAndParameters) {
    Ptr<IAAFFile> file;
    auto h = HeaderOf("real/PT_PCM_Internal.aaf", file);
    NEED_FIXTURE(h);
    Ptr<IEnumAAFEssenceData> eds;
    ASSERT_EQ(h->EnumEssenceData(&eds), AAFRESULT_SUCCESS);
    ASSERT_GT(eds->Count(), 0u);
    Ptr<IAAFEssenceData> ed;
    ASSERT_EQ(eds->NextOne(&ed), AAFRESULT_SUCCESS);
    aafMobID_t fileMob;
    ASSERT_EQ(ed->GetFileMobID(&fileMob), AAFRESULT_SUCCESS);
    Ptr<IAAFEssenceData> again;
    ASSERT_EQ(h->LookupEssenceData(fileMob, &again), AAFRESULT_SUCCESS);
    // Looking the data up by its file mob must lead to the same object that the enumerator gave,
    // not to a second one for the same data.
    EXPECT_EQ(again.get(), ed.get());
    aafLength_t size = 0;
    ASSERT_EQ(ed->GetSize(&size), AAFRESULT_SUCCESS);
    // The later steps need this minimum: it keeps size - 3 a valid position and makes the final
    // read of 16 bytes a truly partial one.
    ASSERT_GT(size, 16);
    std::vector<aafUInt8> buf(4096);
    aafUInt32 got = 0;
    int64_t total = 0;
    // The loop that follows needs both of its conditions. A read at the end of the data still
    // succeeds and reports 0 bytes, so the result code alone would never stop it.
    ASSERT_EQ(ed->SetPosition(0), AAFRESULT_SUCCESS);
    while (ed->Read(aafUInt32(buf.size()), buf.data(), &got) == AAFRESULT_SUCCESS && got > 0) total += got;
    EXPECT_EQ(total, size);
    EXPECT_EQ(ed->Read(16, buf.data(), &got), AAFRESULT_SUCCESS);
    EXPECT_EQ(got, 0u); // at the end
    EXPECT_EQ(ed->SetPosition(size - 3), AAFRESULT_SUCCESS);
    EXPECT_EQ(ed->Read(16, buf.data(), &got), AAFRESULT_SUCCESS);
    // From size - 3 only 3 of the 16 requested bytes remain, and such a short read counts as
    // success.
    EXPECT_EQ(got, 3u);
    // One past the end is refused, while the end itself is a position that reading reaches
    // normally.
    EXPECT_EQ(ed->SetPosition(size + 1), AAFRESULT_BADINDEX);
}

TEST(IfaceRead, NetworkLocatorPathAndFileDescriptorCodec) {
    Ptr<IAAFFile> file;
    auto h = HeaderOf("real/PT_WAV_External.aaf", file);
    NEED_FIXTURE(h);
    Ptr<IEnumAAFMobs> mobs;
    h->GetMobs(nullptr, &mobs);
    Ptr<IAAFMob> m;
    int paths = 0;
    while (mobs->NextOne(&m) == AAFRESULT_SUCCESS) {
        auto sm = m.As<IAAFSourceMob>();
        if (!sm) continue;
        Ptr<IAAFEssenceDescriptor> d;
        sm->GetEssenceDescriptor(&d);
        aafUInt32 n = 0;
        d->CountLocators(&n);
        for (aafUInt32 i = 0; i < n; ++i) {
            Ptr<IAAFLocator> loc;
            ASSERT_EQ(d->GetLocatorAt(i, &loc), AAFRESULT_SUCCESS);
            AAFRESULT rc;
            std::u16string path = Text(loc.get(), &IAAFLocator::GetPathBufLen, &IAAFLocator::GetPath, &rc);
            if (loc.As<IAAFNetworkLocator>()) {
                EXPECT_EQ(rc, AAFRESULT_SUCCESS);
                EXPECT_FALSE(path.empty());
                ++paths;
            } else {
                // A locator without a path of its own answers GetPath with this code, so a failed
                // read is the expected result here.
                EXPECT_EQ(rc, AAFRESULT_ABSTRACT_CLASS);
            }
        }
        Ptr<IAAFLocator> past;
        EXPECT_EQ(d->GetLocatorAt(n, &past), AAFRESULT_BADINDEX);
        if (auto fd = d.As<IAAFFileDescriptor>()) {
            aafRational_t rate;
            EXPECT_EQ(fd->GetSampleRate(&rate), AAFRESULT_SUCCESS);
            Ptr<IAAFCodecDef> codec;
            AAFRESULT r = fd->GetCodecDef(&codec);
            // The codec is optional in a file descriptor, so its absence is accepted; the sample
            // rate is required.
            EXPECT_TRUE(r == AAFRESULT_SUCCESS || r == AAFRESULT_PROP_NOT_PRESENT) << ResultName(r);
        }
    }
    EXPECT_GT(paths, 0);
}

// A damaged fixture may be refused on opening or may open with the damage inside. The loop accepts
// both, but a failed open must leave no file object behind, and an opened file is walked to the
// end.
TEST(IfaceRead, DamagedFilesFailCleanly) {
    auto files = FixtureFiles("damaged");
    if (files.empty()) GTEST_SKIP() << "fixtures not present";
    for (const auto& p : files) {
        AAFRESULT rc;
        Ptr<IAAFFile> f = OpenRead(p, &rc);
        if (rc < 0) {
            EXPECT_FALSE(f) << p;
            continue;
        }
        // Readable with damage inside: walking it must not crash.
        (void)WalkFile(f.get());
    }
    AAFRESULT rc;
    Ptr<IAAFFile> f = OpenRead(FixturesDir() / "damaged" / "m3_text.aaf", &rc);
    EXPECT_EQ(rc, AAFRESULT_NOT_AAF_FILE);
    // A path that does not exist gives the same code as a file of the wrong kind, so callers
    // cannot tell the two apart by the result.
    f = OpenRead("/nonexistent/file.aaf", &rc);
    EXPECT_EQ(rc, AAFRESULT_NOT_AAF_FILE);
    const char junk[] = "not an aaf file at all";
    std::string message;
    EXPECT_EQ(AAFFileOpenMemoryRead(junk, sizeof junk, &f, &message), AAFRESULT_NOT_AAF_FILE);
    EXPECT_FALSE(message.empty());
}

// Bytes of a real file damaged at random places: opening either fails or gives a file whose
// walk through the interfaces ends without a crash.
TEST(IfaceRead, RandomlyDamagedFilesNeverCrashTheWalk) {
    fs::path src = FixturesDir() / "real" / "MC_Fades.aaf";
    std::ifstream in(src, std::ios::binary);
    if (!in) GTEST_SKIP() << "fixtures not present";
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fixed seed makes every run damage the same bytes in the same order, so a crash can be
    // reproduced.
    uint64_t seed = 12345;
    // A linear congruential generator modulo 2^64. Its low bits repeat after short periods, so the
    // shift drops 33 of them and leaves a value of 31 bits.
    auto next = [&seed] { seed = seed * 6364136223846793005ULL + 1442695040888963407ULL; return seed >> 33; };
    int opened = 0;
    for (int round = 0; round < 120; ++round) {
        std::vector<char> damaged = bytes;
        int hits = 1 + int(next() % 3);
        // The value is cut down to its low byte, and the same place may be hit twice. In C++17 the
        // right side of an assignment is evaluated first, so the value is drawn before the
        // position; changing that order changes all the damage that follows.
        for (int i = 0; i < hits; ++i) damaged[next() % damaged.size()] = char(next());
        Ptr<IAAFFile> f;
        // The buffer is declared before f and is therefore destroyed after it, so it exists for
        // the whole life of the opened file.
        if (AAFFileOpenMemoryRead(damaged.data(), damaged.size(), &f) < 0) continue;
        ++opened;
        (void)WalkFile(f.get());
        Ptr<IAAFHeader> h;
        if (f->GetHeader(&h) == AAFRESULT_SUCCESS) {
            // The collected errors are ignored, since complaints are expected in a damaged file.
            // What matters is that the walk comes to an end.
            std::set<IAAFObject*> seen;
            std::vector<std::string> errors;
            (void)WalkProperties(h.get(), 0, seen, errors);
        }
    }
    EXPECT_GT(opened, 10); // most damage leaves the file readable, so the walk sees it
}

// Each load raises a shared count and each unload lowers it, with or without a library name. The
// checks are relative to the count at the start, because earlier code in the same process may have
// loaded already.
TEST(IfaceRead, LoaderIsACountedState) {
    aafUInt32 base = AAFLoadCount();
    EXPECT_EQ(AAFLoad(), AAFRESULT_SUCCESS);
    EXPECT_EQ(AAFLoad("AAFCOAPI.dll"), AAFRESULT_SUCCESS);
    EXPECT_EQ(AAFLoadCount(), base + 2);
    EXPECT_EQ(AAFUnload(), AAFRESULT_SUCCESS);
    EXPECT_EQ(AAFUnload(), AAFRESULT_SUCCESS);
    EXPECT_EQ(AAFLoadCount(), base);
    // The refusal of an unload too many can be provoked only when nothing else holds a load;
    // otherwise the call would take away a load that belongs to other code.
    if (base == 0) {
        EXPECT_EQ(AAFUnload(), AAFRESULT_NOT_INITIALIZED);
    }
    Ptr<IAAFPluginManager> pm;
    ASSERT_EQ(AAFGetPluginManager(&pm), AAFRESULT_SUCCESS);
    EXPECT_EQ(pm->RegisterSharedPlugins(), 0);
    EXPECT_STREQ(ResultName(AAFRESULT_SMALLBUF), "AAFRESULT_SMALLBUF");
}

} // namespace

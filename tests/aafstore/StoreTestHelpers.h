// Helpers of the object-store tests: fixture lists, a full walk, tree comparison and the
// MetaDictionary closure check.
#pragma once
#include "AAFStore/ObjectStore.h"
#include "AAFStore/TypedValue.h"
#include "support/FixtureFiles.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace storetest {

namespace fs = std::filesystem;
using namespace aafstore;

using testsupport::FixtureFiles;
using testsupport::FixturesDir;

// Files of the "damaged" folder are not in this list; the tool tests ask for them separately.
inline std::vector<fs::path> GoodFixtures() { return FixtureFiles({"real", "synthetic"}); }

// The result is null when the open fails, with the reason in err; callers assert the pointer
// before they use it.
inline std::unique_ptr<Store> OpenFile(const fs::path& p, std::string* err) {
    return Store::Open(FromUtf8(p.string()), err);
}

// Depth first, the parent before its children, along strong references only. Weak references are
// not followed, so an object that is merely pointed at is not visited again from there. The
// callable is passed down as an lvalue, so one instance with its state serves the whole walk.
template <class F> void ForEachObject(const Object& o, F&& f) {
    f(o);
    for (size_t i = 0; i < o.PropertyCount(); ++i) {
        uint16_t pid = o.PidAt(i);
        switch (o.FormAt(i)) {
        case StoredForm::StrongRef:
            // A strong reference without a child is passed over here; WalkAll reports it from its
            // own look at the property.
            if (Object* c = o.Child(pid)) ForEachObject(*c, f);
            break;
        case StoredForm::StrongRefVector:
        case StoredForm::StrongRefSet:
            for (size_t k = 0; k < o.Count(pid); ++k) ForEachObject(*o.ElementAt(pid, k), f);
            break;
        default:
            break;
        }
    }
}

// weak counts single references, not properties: a weak array with three keys adds three. Each
// unresolved reference is also counted in weak, so unresolved cannot exceed it.
struct WalkStats {
    size_t objects = 0, properties = 0, weak = 0, unresolved = 0, streams = 0;
    std::vector<std::string> problems;
};

// Reads every property of every object in its form; counts weak references that do not resolve.
inline WalkStats WalkAll(const Store& s) {
    WalkStats st;
    const MetaDict& m = s.Meta();
    // The callback looks only at the object's own properties; ForEachObject does the descent, so
    // each child is counted when its own turn comes.
    ForEachObject(s.Root(), [&](const Object& o) {
        ++st.objects;
        for (size_t i = 0; i < o.PropertyCount(); ++i) {
            ++st.properties;
            uint16_t pid = o.PidAt(i);
            switch (o.FormAt(i)) {
            case StoredForm::Data: {
                auto d = o.Data(pid);
                // Data of a pid that the metadictionary does not know is read but not formatted,
                // and is no problem here. For a known pid the text is thrown away: the call is
                // there to run the formatter over every value.
                if (!d) st.problems.push_back("data not readable");
                else if (const PropertyDef* def = m.PropertyByPid(pid)) (void)FormatValue(m, def->type, *d);
                break;
            }
            case StoredForm::StrongRef:
                if (!o.Child(pid)) st.problems.push_back("strong reference without child");
                break;
            case StoredForm::StrongRefVector:
            case StoredForm::StrongRefSet:
                for (size_t k = 0; k < o.Count(pid); ++k)
                    if (!o.ElementAt(pid, k)) st.problems.push_back("missing element");
                break;
            case StoredForm::WeakRef:
                ++st.weak;
                // Two separate questions: a reference that cannot be decoded is a problem, one
                // whose target is not found is only counted. The tests decide what number of
                // unresolved ones they accept.
                if (!o.Weak(pid)) st.problems.push_back("weak reference not decodable");
                if (!o.Resolve(pid)) ++st.unresolved;
                break;
            case StoredForm::WeakRefVector:
            case StoredForm::WeakRefSet: {
                auto a = o.WeakArray(pid);
                if (!a) {
                    st.problems.push_back("weak array not decodable");
                    break;
                }
                for (size_t k = 0; k < a->keys.size(); ++k) {
                    ++st.weak;
                    if (!o.ResolveAt(pid, k)) ++st.unresolved;
                }
                break;
            }
            case StoredForm::DataStream: {
                ++st.streams;
                Bytes b;
                // Reading in full is not enough: the number of bytes must also match the size that
                // the stream states.
                if (!o.Stream(pid) || !o.Stream(pid)->ReadAll(b) || b.size() != o.Stream(pid)->Size())
                    st.problems.push_back("stream not readable");
                break;
            }
            default:
                break;
            }
        }
    });
    return st;
}

// Deep comparison of two objects: class, pids, forms, values, elements, keys, streams.
// pidsToSkip (on the Header) leaves out the volatile fields of a new file.
inline bool SameObject(const Object& a, const Object& b, std::string& why, const std::string& where,
                       const std::set<uint16_t>& headerSkip = {}) {
    // Sets the message and returns false, so that each check can end with one return. The path
    // grows with the recursion: property 4401 of the third element of property 1901 is
    // "/1901[2]/4401". Only the first difference is reported, since every caller stops at false.
    auto fail = [&](const std::string& w) { why = where + ": " + w; return false; };
    if (!(a.ClassId() == b.ClassId())) return fail("class differs");
    bool isHeader = a.ClassId() == ids::kHeader;
    std::vector<uint16_t> pa, pb;
    // The skipped pids are taken out of both lists, and only for an object of the Header class;
    // the same pid on another class is still compared.
    for (uint16_t p : a.Pids()) if (!isHeader || !headerSkip.count(p)) pa.push_back(p);
    for (uint16_t p : b.Pids()) if (!isHeader || !headerSkip.count(p)) pb.push_back(p);
    // The order counts as well as the content. After this check each pid in the loop is listed by
    // both objects, which the dereferences below rely on.
    if (pa != pb) return fail("property lists differ");
    for (uint16_t pid : pa) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "/%04x", pid);
        std::string here = where + buf;
        // The form must agree before the switch, because the branch is chosen from the first
        // object alone and then applied to both.
        if (a.FormOf(pid) != b.FormOf(pid)) return fail("form of " + here + " differs");
        switch (*a.FormOf(pid)) {
        case StoredForm::StrongRef:
            if (!SameObject(*a.Child(pid), *b.Child(pid), why, here, headerSkip)) return false;
            break;
        case StoredForm::StrongRefVector:
        case StoredForm::StrongRefSet:
            if (a.Count(pid) != b.Count(pid)) return fail("count of " + here + " differs");
            if (a.SetKeyPid(pid) != b.SetKeyPid(pid) || a.SetKeySize(pid) != b.SetKeySize(pid)) return fail("set key of " + here);
            // Elements are paired by position, in sets too: two sets with the same members in a
            // different order count as different. The equal counts checked above keep the index
            // valid for both sides.
            for (size_t k = 0; k < a.Count(pid); ++k) {
                if (a.ElementKey(pid, k) != b.ElementKey(pid, k)) return fail("element key of " + here + " differs");
                if (!SameObject(*a.ElementAt(pid, k), *b.ElementAt(pid, k), why, here + "[" + std::to_string(k) + "]", headerSkip))
                    return false;
            }
            break;
        case StoredForm::WeakRef:
            if (a.Weak(pid) != b.Weak(pid)) return fail("weak reference " + here + " differs");
            break;
        case StoredForm::WeakRefVector:
        case StoredForm::WeakRefSet:
            if (a.WeakArray(pid) != b.WeakArray(pid)) return fail("weak references " + here + " differ");
            break;
        case StoredForm::DataStream: {
            Bytes x, y;
            if (!a.Stream(pid)->ReadAll(x) || !b.Stream(pid)->ReadAll(y) || x != y) return fail("stream " + here + " differs");
            break;
        }
        default: {
            // The four-iterator form of std::equal compares the lengths too, so a value that is
            // only a prefix of the other is a difference.
            auto x = a.Raw(pid), y = b.Raw(pid);
            if (!x || !y || !std::equal(x->begin(), x->end(), y->begin(), y->end())) return fail("value of " + here + " differs");
        }
        }
    }
    return true;
}

// The closure of the MetaDictionary objects as stored (a file must declare every class,
// property and type it uses, down to the built-in ones): every class of a stored object
// with its ancestors, every used pid declared on the class or an ancestor, every type of a
// declared property and every type or class a type refers to. Returns the problems found.
inline std::vector<std::string> ClosureProblems(const Store& s) {
    std::vector<std::string> out;
    const Object* md = s.MetaDictionaryObject();
    if (!md) return {"no MetaDictionary"};
    // What one class definition declares itself: its parent, the pids of its own properties and
    // the types of those. Inherited pids are not copied in; they are found by following parent.
    struct C { AUID parent; std::set<uint16_t> pids; std::vector<AUID> types; };
    std::unordered_map<AUID, C> classes;
    std::unordered_map<AUID, const Object*> types;
    // Types and classes are indexed before anything is checked, because definitions may refer to
    // others that stand later in the dictionary. Each definition must carry its identification,
    // which is dereferenced unchecked.
    for (size_t i = 0; i < md->Count(pids::kTypeDefinitions); ++i) {
        const Object* t = md->ElementAt(pids::kTypeDefinitions, i);
        types[*t->Auid(pids::kMetaIdentification)] = t;
    }
    for (size_t i = 0; i < md->Count(pids::kClassDefinitions); ++i) {
        const Object* c = md->ElementAt(pids::kClassDefinitions, i);
        C& cc = classes[*c->Auid(pids::kMetaIdentification)];
        cc.parent = c->WeakAuid(pids::kParentClass).value_or(AUID{});
        for (size_t k = 0; k < c->Count(pids::kProperties); ++k) {
            const Object* p = c->ElementAt(pids::kProperties, k);
            cc.pids.insert(uint16_t(p->UInt(pids::kLocalIdentification).value_or(0)));
            cc.types.push_back(p->Auid(pids::kPropType).value_or(AUID{}));
        }
    }
    // Looks for the pid on the class, then on each ancestor in turn. The climb ends at a class
    // that is its own parent, which is how a root class is recognised, or at an undeclared one.
    // The limit of 64 steps ends a cycle over several classes, such as two that name each other as
    // parent.
    auto has = [&](const AUID& c, uint16_t pid) {
        AUID cur = c;
        for (int d = 0; d < 64; ++d) {
            auto it = classes.find(cur);
            if (it == classes.end()) return false;
            if (it->second.pids.count(pid)) return true;
            if (it->second.parent == cur) return false;
            cur = it->second.parent;
        }
        return false;
    };
    // Many objects share a class, so each finding from the walk is reported once. The keys begin
    // with "class " or "pid ", so the two kinds cannot collide in the one set.
    std::set<std::string> seen;
    ForEachObject(s.Root(), [&](const Object& o) {
        // The storage root itself is exempt from the declaration checks; ForEachObject still goes
        // on to its children.
        if (o.ClassId() == ids::kRoot) return;
        AUID cur = o.ClassId();
        // The same climb as in the lookup above, but here an undeclared class anywhere on the way
        // is itself the problem, whether it is the object's own or an ancestor.
        for (int d = 0; d < 64; ++d) {
            auto it = classes.find(cur);
            if (it == classes.end()) {
                if (seen.insert("class " + cur.ToString()).second) out.push_back("class not declared: " + cur.ToString());
                break;
            }
            if (it->second.parent == cur) break;
            cur = it->second.parent;
        }
        for (uint16_t pid : o.Pids()) {
            // These two pids are accepted on every class without a lookup.
            if (pid == 0x0101 || pid == 0x0102) continue;
            if (!has(o.ClassId(), pid)) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "pid 0x%04x on ", pid);
                std::string msg = buf + o.ClassId().ToString();
                if (seen.insert(msg).second) out.push_back("not declared: " + msg);
            }
        }
    });
    // From here on the checks cover every declared class and type, whether or not a stored object
    // uses it. They do not go through the set above, so a type missing for two properties appears
    // twice.
    for (const auto& [id, c] : classes)
        for (const AUID& t : c.types)
            if (!types.count(t)) out.push_back("property type not declared: " + t.ToString());
    // A definition has only the references that belong to its kind of type; an absent one gives an
    // empty optional and is passed over.
    for (const auto& [id, t] : types) {
        for (uint16_t pid : {pids::kEnumElementType, pids::kFixedArrayElementType, pids::kVarArrayElementType,
                             pids::kSetElementType, pids::kStringElementType, pids::kRenamedType})
            if (auto r = t->WeakAuid(pid); r && !types.count(*r)) out.push_back("type refers to undeclared type " + r->ToString());
        // These two refer to a class, not to a type, so they are looked up in the other map.
        for (uint16_t pid : {pids::kStrongRefType, pids::kWeakRefType})
            if (auto r = t->WeakAuid(pid); r && !classes.count(*r)) out.push_back("type refers to undeclared class " + r->ToString());
        // The member types are held as raw keys, and each must be turned back into an AUID before
        // the lookup.
        if (auto a = t->WeakArray(pids::kRecordMemberTypes))
            for (const auto& k : a->keys)
                if (!types.count(*AUID::FromBytes(k))) out.push_back("record member type not declared");
    }
    return out;
}

} // namespace storetest

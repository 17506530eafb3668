/*
 * Builds an in-memory dictionary of classes, properties and types from static tables, then answers
 * lookups on it and merges further definitions into it. Definitions live in deques, and the hash
 * maps and the class property lists point into them, so an element has to stay where it was
 * created and each change of id, pid or owner has to be mirrored in those indexes. Inheritance
 * queries climb from a class through Parent, while type queries follow renames and element types
 * through Type. The Add methods update an existing definition in place. PidOf hands out a local
 * pid only when a property still has none.
 */
#include "AAFStore/MetaDict.h"
#include "AAFStore/MetaDictTables.h"
#include <iterator>
#include <tuple>

namespace aafstore {

namespace ids {
// A const at namespace scope has internal linkage by default. The extern declarations in the
// included header are what make these definitions visible to other source files.
const AUID kRoot = AUID::Of("b3b398a5-1c90-11d4-8053-080036210804");
const AUID kInterchangeObject = AUID::Of("0d010101-0101-0100-060e-2b3402060101");
const AUID kMetaDictionary = AUID::Of("0d010101-0225-0000-060e-2b3402060101");
const AUID kMetaDefinition = AUID::Of("0d010101-0224-0000-060e-2b3402060101");
const AUID kClassDefinition = AUID::Of("0d010101-0201-0000-060e-2b3402060101");
const AUID kPropertyDefinition = AUID::Of("0d010101-0202-0000-060e-2b3402060101");
const AUID kTypeDefinition = AUID::Of("0d010101-0203-0000-060e-2b3402060101");
const AUID kHeader = AUID::Of("0d010101-0101-2f00-060e-2b3402060101");
const AUID kIdentification = AUID::Of("0d010101-0101-3000-060e-2b3402060101");
const AUID kContentStorage = AUID::Of("0d010101-0101-1800-060e-2b3402060101");
const AUID kDictionary = AUID::Of("0d010101-0101-2200-060e-2b3402060101");
const AUID kParameter = AUID::Of("0d010101-0101-3c00-060e-2b3402060101");
const AUID kDefinitionObject = AUID::Of("0d010101-0101-1a00-060e-2b3402060101");
const AUID kDataDefinition = AUID::Of("0d010101-0101-1b00-060e-2b3402060101");
const AUID kContainerDefinition = AUID::Of("0d010101-0101-2000-060e-2b3402060101");
const AUID kEssenceData = AUID::Of("0d010101-0101-2300-060e-2b3402060101");
const AUID kTypeDefInteger = AUID::Of("0d010101-0204-0000-060e-2b3402060101");
const AUID kTypeDefStrongObjRef = AUID::Of("0d010101-0205-0000-060e-2b3402060101");
const AUID kTypeDefWeakObjRef = AUID::Of("0d010101-0206-0000-060e-2b3402060101");
const AUID kTypeDefEnum = AUID::Of("0d010101-0207-0000-060e-2b3402060101");
const AUID kTypeDefFixedArray = AUID::Of("0d010101-0208-0000-060e-2b3402060101");
const AUID kTypeDefVariableArray = AUID::Of("0d010101-0209-0000-060e-2b3402060101");
const AUID kTypeDefSet = AUID::Of("0d010101-020a-0000-060e-2b3402060101");
const AUID kTypeDefString = AUID::Of("0d010101-020b-0000-060e-2b3402060101");
const AUID kTypeDefStream = AUID::Of("0d010101-020c-0000-060e-2b3402060101");
const AUID kTypeDefRecord = AUID::Of("0d010101-020d-0000-060e-2b3402060101");
const AUID kTypeDefRename = AUID::Of("0d010101-020e-0000-060e-2b3402060101");
const AUID kTypeDefExtEnum = AUID::Of("0d010101-0220-0000-060e-2b3402060101");
const AUID kTypeDefIndirect = AUID::Of("0d010101-0221-0000-060e-2b3402060101");
const AUID kTypeDefOpaque = AUID::Of("0d010101-0222-0000-060e-2b3402060101");
const AUID kTypeDefCharacter = AUID::Of("0d010101-0223-0000-060e-2b3402060101");
const AUID kTypeDefGenericCharacter = AUID::Of("0e040101-0000-0000-060e-2b3402060101");
const AUID kSignature4096 = AUID::Of("0d010201-0200-0000-060e-2b3403020101");
const AUID kSignature512 = AUID::Of("42464141-000d-4d4f-060e-2b34010101ff");
} // namespace ids

namespace {
// TargetPath compares target set entries with these two ids and maps them to the fixed Root pids,
// and the constructor registers the Root properties under the same ids.
const AUID kRootMetaDictionaryProp = AUID::Of("0d010301-0101-0100-060e-2b3401010102");
const AUID kRootHeaderProp = AUID::Of("0d010301-0102-0100-060e-2b3401010102");
} // namespace

// Order matters: classes are loaded before properties because each property is attached to its
// owner through mClassById.
MetaDict::MetaDict() {
    using namespace tables;
    for (size_t i = 0; i < kClassCount; ++i) {
        const ClassRow& r = kClasses[i];
        // Growing a deque at the end leaves references to its existing elements valid, so the
        // address stored in the map below survives later additions. A vector could reallocate and
        // leave it dangling.
        ClassDef& c = mClasses.emplace_back();
        c.id = r.id;
        c.name = r.name;
        c.parent = r.parent;
        c.concrete = r.concrete;
        c.builtin = true;
        mClassById.emplace(c.id, &c);
    }
    for (size_t i = 0; i < kPropertyCount; ++i) {
        const PropertyRow& r = kProperties[i];
        PropertyDef& p = mProperties.emplace_back();
        p.id = r.id;
        p.name = r.name;
        p.type = r.type;
        p.owner = r.owner;
        p.pid = r.pid;
        p.optional = r.optional;
        p.unique = r.unique;
        p.builtin = true;
        mPropertyById.emplace(p.id, &p);
        // Pid 0 means unassigned and can be shared by many properties, so it is kept out of the
        // pid index. PidOf adds the entry once a number is given.
        if (p.pid) mPropertyByPid.emplace(p.pid, &p);
        auto c = mClassById.find(p.owner);
        // A property whose owner has no class row stays reachable by id and pid but appears in no
        // class's property list.
        if (c != mClassById.end()) c->second->properties.push_back(&p);
    }
    for (size_t i = 0; i < kTypeCount; ++i) {
        const TypeRow& r = kTypes[i];
        TypeDef& t = mTypes.emplace_back();
        t.id = r.id;
        t.name = r.name;
        // The cast is unchecked, so the category numbers in the table must match the TypeCategory
        // values.
        t.category = TypeCategory(r.category);
        t.metaClass = r.metaClass;
        t.size = r.size;
        t.isSigned = r.isSigned;
        t.elementType = r.elementType;
        t.elementCount = r.count;
        t.referencedClass = r.referencedClass;
        t.builtin = true;
        // Names, values and AUIDs sit in pools shared by the type rows, and each row holds start
        // indexes plus one count n. With firstName 10, firstValue 4 and n 3, names 10 to 12 pair
        // with values 4 to 6. The two starts are independent, but both ranges must have n entries.
        switch (t.category) {
        case TypeCategory::Enum:
            for (uint32_t k = 0; k < r.n; ++k)
                t.enumElements.emplace_back(kTypeNames[r.firstName + k], kTypeValues[r.firstValue + k]);
            break;
        case TypeCategory::ExtEnum:
            for (uint32_t k = 0; k < r.n; ++k)
                t.extEnumElements.emplace_back(kTypeNames[r.firstName + k], kTypeAuids[r.firstAuid + k]);
            break;
        case TypeCategory::Record:
            for (uint32_t k = 0; k < r.n; ++k)
                t.members.emplace_back(kTypeNames[r.firstName + k], kTypeAuids[r.firstAuid + k]);
            break;
        case TypeCategory::WeakObjRef:
            for (uint32_t k = 0; k < r.n; ++k) t.targetSet.push_back(kTypeAuids[r.firstAuid + k]);
            break;
        default:
            break;
        }
        mTypeById.emplace(t.id, &t);
    }
    // The Root class: known for its two properties' names, never written to a MetaDictionary.
    ClassDef& root = mClasses.emplace_back();
    root.id = ids::kRoot;
    root.name = u"Root";
    // Being its own parent marks Root as the top of a hierarchy, which is how Parent recognises
    // the end of a walk.
    root.parent = ids::kRoot;
    root.concrete = true;
    root.builtin = true;
    mClassById.emplace(root.id, &root);
    // These two properties get their pids from constants and are attached to Root directly, so
    // paths that start at Root can be looked up like other properties. Their type is left at its
    // default.
    for (auto [pid, id, name] : {std::tuple{pids::kRootMetaDictionary, kRootMetaDictionaryProp, u"MetaDictionary"},
                                 std::tuple{pids::kRootHeader, kRootHeaderProp, u"Header"}}) {
        PropertyDef& p = mProperties.emplace_back();
        p.id = id;
        p.name = name;
        p.owner = ids::kRoot;
        p.pid = pid;
        p.optional = false;
        p.builtin = true;
        mPropertyById.emplace(p.id, &p);
        mPropertyByPid.emplace(p.pid, &p);
        root.properties.push_back(&p);
    }
}

MetaDict::~MetaDict() = default;

const ClassDef* MetaDict::Class(const AUID& id) const {
    auto it = mClassById.find(id);
    return it == mClassById.end() ? nullptr : it->second;
}
const TypeDef* MetaDict::Type(const AUID& id) const {
    auto it = mTypeById.find(id);
    return it == mTypeById.end() ? nullptr : it->second;
}
const PropertyDef* MetaDict::Property(const AUID& id) const {
    auto it = mPropertyById.find(id);
    return it == mPropertyById.end() ? nullptr : it->second;
}
const PropertyDef* MetaDict::PropertyByPid(uint16_t pid) const {
    auto it = mPropertyByPid.find(pid);
    return it == mPropertyByPid.end() ? nullptr : it->second;
}
// The const_cast is sound because the deques hold non-const objects and these methods are
// themselves non-const. Callers must not change an id, pid or owner through the returned pointer,
// since the maps and property lists would not follow.
ClassDef* MetaDict::MutableClass(const AUID& id) { return const_cast<ClassDef*>(Class(id)); }
TypeDef* MetaDict::MutableType(const AUID& id) { return const_cast<TypeDef*>(Type(id)); }
PropertyDef* MetaDict::MutableProperty(const AUID& id) { return const_cast<PropertyDef*>(Property(id)); }

// Linear scan, unlike the lookups by id. When names repeat, the earliest entry wins, so a table
// class comes before one registered later.
const ClassDef* MetaDict::ClassByName(std::u16string_view name) const {
    for (const auto& c : mClasses)
        if (c.name == name) return &c;
    return nullptr;
}
const TypeDef* MetaDict::TypeByName(std::u16string_view name) const {
    for (const auto& t : mTypes)
        if (t.name == name) return &t;
    return nullptr;
}

const ClassDef* MetaDict::Parent(const ClassDef& c) const {
    // Without this test a root class would be returned as its own parent, and the walks below
    // would repeat it until their depth limit.
    if (c.parent == c.id) return nullptr;
    return Class(c.parent);
}

bool MetaDict::IsA(const AUID& classId, const AUID& ancestor) const {
    // Compared before any lookup, so an id that is not in the dictionary still counts as being
    // itself.
    if (classId == ancestor) return true;
    const ClassDef* c = Class(classId);
    // Parent links can come from added definitions and may form a cycle. The limit ends the walk
    // after the class itself and at most 63 ancestors.
    for (int depth = 0; c && depth < 64; ++depth) {
        if (c->id == ancestor) return true;
        c = Parent(*c);
    }
    return false;
}

// Looks the property up once by id and then checks that its owner is the class or an ancestor,
// which avoids scanning property lists.
const PropertyDef* MetaDict::FindProperty(const AUID& classId, const AUID& propertyId) const {
    const PropertyDef* p = Property(propertyId);
    if (!p) return nullptr;
    return IsA(classId, p->owner) ? p : nullptr;
}

// Searches from the class upwards, so a property on the nearer class hides one of the same name
// further up.
const PropertyDef* MetaDict::FindPropertyByName(const AUID& classId, std::u16string_view name) const {
    const ClassDef* c = Class(classId);
    for (int depth = 0; c && depth < 64; ++depth) {
        for (const PropertyDef* p : c->properties)
            if (p->name == name) return p;
        c = Parent(*c);
    }
    return nullptr;
}

std::vector<const PropertyDef*> MetaDict::AllProperties(const AUID& classId) const {
    std::vector<const ClassDef*> chain;
    const ClassDef* c = Class(classId);
    for (int depth = 0; c && depth < 64; ++depth) {
        chain.push_back(c);
        c = Parent(*c);
    }
    std::vector<const PropertyDef*> out;
    // The chain was collected from the class upwards, so it is read backwards to put inherited
    // properties first. An unknown class gives an empty chain and an empty result.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        out.insert(out.end(), (*it)->properties.begin(), (*it)->properties.end());
    return out;
}

// The nearest class wins: a unique property on the class itself is returned before an inherited
// one.
const PropertyDef* MetaDict::UniqueProperty(const AUID& classId) const {
    const ClassDef* c = Class(classId);
    for (int depth = 0; c && depth < 64; ++depth) {
        for (const PropertyDef* p : c->properties)
            if (p->unique) return p;
        c = Parent(*c);
    }
    return nullptr;
}

const TypeDef* MetaDict::ResolveRename(const TypeDef* t) const {
    // Stops at the first type that is not a rename, at an unknown target (null), or after 32
    // steps, which bounds a chain that loops back on itself.
    for (int depth = 0; t && t->category == TypeCategory::Rename && depth < 32; ++depth) t = Type(t->elementType);
    // Still being on a rename here means the step limit was hit, so the chain counts as
    // unresolvable. Callers therefore never receive a Rename.
    return t && t->category == TypeCategory::Rename ? nullptr : t;
}

namespace {
// Computes the size recursively through element and member types. One part without a fixed size
// makes the whole result empty, and depth stops definitions that contain themselves.
std::optional<size_t> FixedSizeOf(const MetaDict& m, const AUID& typeId, int depth) {
    if (depth > 32) return std::nullopt;
    const TypeDef* t = m.Type(typeId);
    if (!t) return std::nullopt;
    switch (t->category) {
    case TypeCategory::Int:
        return t->size ? std::optional<size_t>(t->size) : std::nullopt;
    case TypeCategory::Character:
        // A character type with no recorded size counts as 2 bytes, whereas an integer without one
        // has no usable size.
        return t->size ? t->size : 2;
    case TypeCategory::Enum:
        // An enum is stored as its underlying integer, so the element type decides the size.
        return FixedSizeOf(m, t->elementType, depth + 1);
    case TypeCategory::ExtEnum:
        // Elements of an extendible enum are identified by AUIDs, which take 16 bytes.
        return 16;
    case TypeCategory::Rename:
        return FixedSizeOf(m, t->elementType, depth + 1);
    case TypeCategory::FixedArray: {
        auto e = FixedSizeOf(m, t->elementType, depth + 1);
        if (!e) return std::nullopt;
        // Four elements of a 2-byte type give 8. A count of 0 gives a valid size of 0, which
        // differs from an empty result.
        return *e * t->elementCount;
    }
    case TypeCategory::Record: {
        // Members are added up without padding, so the sum can differ from the sizeof of a
        // matching C++ struct. Members of 4, 2, 2 and 8 bytes give 16.
        size_t sum = 0;
        for (const auto& mem : t->members) {
            auto e = FixedSizeOf(m, mem.second, depth + 1);
            if (!e) return std::nullopt;
            sum += *e;
        }
        return sum;
    }
    default:
        return std::nullopt;
    }
}
} // namespace

std::optional<size_t> MetaDict::FixedSize(const AUID& typeId) const { return FixedSizeOf(*this, typeId, 0); }

// Renames are resolved on the type and again on a container's element type, so a set of a renamed
// strong reference still yields StrongRefSet. Unknown types fall back to Data.
StoredForm MetaDict::FormOf(const AUID& typeId) const {
    const TypeDef* t = ResolveRename(Type(typeId));
    if (!t) return StoredForm::Data;
    switch (t->category) {
    case TypeCategory::StrongObjRef: return StoredForm::StrongRef;
    case TypeCategory::WeakObjRef: return StoredForm::WeakRef;
    case TypeCategory::Stream: return StoredForm::DataStream;
    case TypeCategory::VariableArray:
    case TypeCategory::Set: {
        const TypeDef* e = ResolveRename(Type(t->elementType));
        bool vec = t->category == TypeCategory::VariableArray;
        if (e && e->category == TypeCategory::StrongObjRef)
            return vec ? StoredForm::StrongRefVector : StoredForm::StrongRefSet;
        if (e && e->category == TypeCategory::WeakObjRef)
            return vec ? StoredForm::WeakRefVector : StoredForm::WeakRefSet;
        return StoredForm::Data;
    }
    // Fixed arrays end up here whatever their element type is; only variable arrays and sets have
    // vector and set reference forms.
    default:
        return StoredForm::Data;
    }
}

std::vector<uint16_t> MetaDict::TargetPath(const AUID& weakRefType) const {
    const TypeDef* t = ResolveRename(Type(weakRefType));
    // Accepts a collection of weak references as well as a single one, by stepping down to the
    // element type first.
    if (t && (t->category == TypeCategory::VariableArray || t->category == TypeCategory::Set))
        t = ResolveRename(Type(t->elementType));
    std::vector<uint16_t> path;
    if (!t || t->category != TypeCategory::WeakObjRef) return path;
    for (const AUID& id : t->targetSet) {
        // Each target set entry becomes one pid, in order. The MetaDictionary property of Root
        // followed by a property with pid 0x0003 gives {0x0001, 0x0003}.
        uint16_t pid = 0;
        if (id == kRootMetaDictionaryProp) pid = pids::kRootMetaDictionary;
        else if (id == kRootHeaderProp) pid = pids::kRootHeader;
        else if (const PropertyDef* p = Property(id)) pid = p->pid;
        // One unresolved step invalidates the path, so nothing is returned rather than a shortened
        // path that leads elsewhere. This method is const and assigns no pids, so a property still
        // at pid 0 also ends here.
        if (!pid) return {};
        path.push_back(pid);
    }
    return path;
}

uint16_t MetaDict::NextDynamicPid() const {
    // With 0xFFFF and 0xFFFE taken, the result is 0xFFFD. Nothing is reserved, so repeated calls
    // return the same number until it is entered in mPropertyByPid.
    for (uint32_t pid = 0xFFFF; pid >= 0x8000; --pid)
        if (!mPropertyByPid.count(uint16_t(pid))) return uint16_t(pid);
    return 0;
}

// Asking for a pid can change the dictionary: the first call for a property without one assigns
// it, and later calls return the same number.
uint16_t MetaDict::PidOf(const AUID& propertyId) {
    PropertyDef* p = MutableProperty(propertyId);
    if (!p) return 0;
    if (!p->pid) {
        uint16_t pid = NextDynamicPid();
        if (!pid) return 0;
        p->pid = pid;
        // Indexing the pid right away is what keeps NextDynamicPid from offering it to another
        // property.
        mPropertyByPid.emplace(pid, p);
    }
    return p->pid;
}

// An existing class keeps its address, its property list and its builtin flag; only the name,
// parent and concrete flag are replaced. The parent need not be known yet, because it is stored as
// an id and looked up when needed.
ClassDef* MetaDict::AddClass(const AUID& id, std::u16string name, const AUID& parent, bool concrete) {
    ClassDef* c = MutableClass(id);
    if (!c) {
        c = &mClasses.emplace_back();
        c->id = id;
        mClassById.emplace(id, c);
    }
    c->name = std::move(name);
    c->parent = parent;
    c->concrete = concrete;
    c->declared = true;
    return c;
}

PropertyDef* MetaDict::AddProperty(const AUID& classId, const AUID& id, std::u16string name, const AUID& type,
                                   bool optional, bool unique, uint16_t pid) {
    PropertyDef* p = MutableProperty(id);
    if (pid) {
        auto it = mPropertyByPid.find(pid);
        // Checked before anything is modified, so a refused call leaves the dictionary as it was.
        // Passing the pid the property already holds is accepted.
        if (it != mPropertyByPid.end() && it->second != p) return nullptr;
    }
    if (!p) {
        p = &mProperties.emplace_back();
        p->id = id;
        p->owner = classId;
        mPropertyById.emplace(id, p);
        // The link is made only if the class exists at this point. AddClass does not collect
        // properties added earlier, so classes have to be registered before their properties.
        if (ClassDef* c = MutableClass(classId)) c->properties.push_back(p);
    } else if (!(p->owner == classId)) {
        // Declared on another class than the tables say: follow the file.
        if (ClassDef* old = MutableClass(p->owner)) std::erase(old->properties, p);
        p->owner = classId;
        if (ClassDef* c = MutableClass(classId)) c->properties.push_back(p);
    }
    // A pid of 0 keeps whatever number the property already has. Replacing 0xFFFF by 0xFFF0 drops
    // the old index entry first, which makes 0xFFFF free for NextDynamicPid again.
    if (pid && p->pid != pid) {
        if (p->pid) mPropertyByPid.erase(p->pid);
        p->pid = pid;
        // emplace does not overwrite an existing entry, so this relies on the conflict check at
        // the top.
        mPropertyByPid.emplace(pid, p);
    }
    p->name = std::move(name);
    p->type = type;
    p->optional = optional;
    p->unique = unique;
    p->declared = true;
    return p;
}

// Takes the definition by value and replaces the stored one as a whole, so fields the caller
// leaves at their defaults overwrite earlier data. Only the builtin flag and the elements of a
// builtin extendible enum carry over.
TypeDef* MetaDict::AddType(TypeDef def) {
    if (def.metaClass.IsNull()) {
        // The TypeDefinition class that stores a type of this category.
        const AUID* byCategory[] = {nullptr, &ids::kTypeDefInteger, &ids::kTypeDefCharacter, &ids::kTypeDefStrongObjRef,
                                    &ids::kTypeDefWeakObjRef, &ids::kTypeDefRename, &ids::kTypeDefEnum,
                                    &ids::kTypeDefFixedArray, &ids::kTypeDefVariableArray, &ids::kTypeDefSet,
                                    &ids::kTypeDefRecord, &ids::kTypeDefStream, &ids::kTypeDefString,
                                    &ids::kTypeDefExtEnum, &ids::kTypeDefIndirect, &ids::kTypeDefOpaque, nullptr};
        // The array is indexed by the category number, so its order must follow TypeCategory.
        // Unknown and Encrypted have no entry and leave metaClass null, as does a number beyond
        // the array.
        size_t c = size_t(def.category);
        if (c < std::size(byCategory) && byCategory[c]) def.metaClass = *byCategory[c];
    }
    TypeDef* t = MutableType(def.id);
    // Read before the assignment below overwrites the stored flag; whatever the caller put in
    // def.builtin is ignored.
    bool builtin = t && t->builtin;
    if (!t) {
        t = &mTypes.emplace_back();
        mTypeById.emplace(def.id, t);
    }
    // Extendible enums: keep the elements of both (files add their own).
    if (builtin && def.category == TypeCategory::ExtEnum) {
        // Elements are matched by AUID, not by name, so the new name wins for a shared one. If the
        // stored type has A, B, C and the new one has A, D, the result is A, D, B, C. Because the
        // stored list is already merged, repeated calls keep earlier additions.
        for (const auto& e : t->extEnumElements) {
            bool found = false;
            for (const auto& d : def.extEnumElements) found = found || d.second == e.second;
            if (!found) def.extEnumElements.push_back(e);
        }
    }
    def.builtin = builtin;
    def.declared = true;
    *t = std::move(def);
    // Assigning into the existing element keeps its address, so mTypeById and pointers handed out
    // earlier now show the new content.
    return t;
}

} // namespace aafstore

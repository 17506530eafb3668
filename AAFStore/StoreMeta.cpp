// Store <-> MetaDict: reading the file's definitions, and completing the MetaDictionary objects
// with what the stored objects need (every class of a stored object with its ancestors and
// their property definitions, every type those need).
#include "AAFStore/ObjectStore.h"
#include "AAFStore/ObjectStoreInternal.h"
#include <cstdio>
#include <unordered_set>

namespace aafstore {

namespace {
// Pid paths from the root to the two definition sets. The weak references written below carry one
// of them, with the definition's identification as the key.
const std::vector<uint16_t> kClassPath = {pids::kRootMetaDictionary, pids::kClassDefinitions};
const std::vector<uint16_t> kTypePath = {pids::kRootMetaDictionary, pids::kTypeDefinitions};

// Linear search by metaclass id. Two metaclasses share the Character category, so code that must
// tell them apart looks at metaClass as well. An id not in the table gives Unknown, and
// RefreshMeta then reads just the common fields.
TypeCategory CategoryOf(const AUID& metaClass) {
    struct M { const AUID* id; TypeCategory c; };
    static const M map[] = {
        {&ids::kTypeDefInteger, TypeCategory::Int}, {&ids::kTypeDefStrongObjRef, TypeCategory::StrongObjRef},
        {&ids::kTypeDefWeakObjRef, TypeCategory::WeakObjRef}, {&ids::kTypeDefEnum, TypeCategory::Enum},
        {&ids::kTypeDefFixedArray, TypeCategory::FixedArray}, {&ids::kTypeDefVariableArray, TypeCategory::VariableArray},
        {&ids::kTypeDefSet, TypeCategory::Set}, {&ids::kTypeDefString, TypeCategory::String},
        {&ids::kTypeDefStream, TypeCategory::Stream}, {&ids::kTypeDefRecord, TypeCategory::Record},
        {&ids::kTypeDefRename, TypeCategory::Rename}, {&ids::kTypeDefExtEnum, TypeCategory::ExtEnum},
        {&ids::kTypeDefIndirect, TypeCategory::Indirect}, {&ids::kTypeDefOpaque, TypeCategory::Opaque},
        {&ids::kTypeDefCharacter, TypeCategory::Character}, {&ids::kTypeDefGenericCharacter, TypeCategory::Character},
    };
    for (const auto& m : map)
        if (*m.id == metaClass) return m.c;
    return TypeCategory::Unknown;
}

// Splits a Data value into ids of 16 bytes. A missing property gives an empty vector, and an
// incomplete tail is left out: 40 bytes give two ids.
std::vector<AUID> AuidArray(const Object& o, uint16_t pid) {
    std::vector<AUID> out;
    auto d = o.Data(pid);
    if (!d) return out;
    for (size_t i = 0; i + 16 <= d->size(); i += 16) out.push_back(*AUID::FromBytes(d->subspan(i, 16)));
    return out;
}

const AUID kCharacterSizeProp = AUID::Of("0e040101-0101-0000-060e-2b3401010101");
} // namespace

// Replaces mMeta and fills it from the stored definitions in passes: types, classes, the classes'
// properties, then generic character sizes. Pointers into the former MetaDict are dead once this
// has run. It returns false as soon as AddProperty refuses a property, which leaves mMeta partly
// filled, so the caller must not go on with the store's definitions.
bool Store::RefreshMeta(std::string* error) {
    mMeta = std::make_unique<MetaDict>();
    Object* md = MetaDictionaryObject();
    // A store without a MetaDictionary object keeps the fresh MetaDict, and this counts as
    // success.
    if (!md) return true;
    for (size_t i = 0; i < md->Count(pids::kTypeDefinitions); ++i) {
        const Object& t = *md->ElementAt(pids::kTypeDefinitions, i);
        auto id = t.Auid(pids::kMetaIdentification);
        if (!id) continue; // kept as an object; not usable as a definition
        TypeDef d;
        d.id = *id;
        d.name = t.String(pids::kMetaName).value_or(u"");
        d.description = t.String(pids::kMetaDescription).value_or(u"");
        d.metaClass = t.ClassId();
        d.category = CategoryOf(d.metaClass);
        switch (d.category) {
        case TypeCategory::Int:
            d.size = uint8_t(t.UInt(pids::kIntSize).value_or(0));
            d.isSigned = t.Bool(pids::kIntIsSigned).value_or(false);
            break;
        case TypeCategory::Character:
            // One byte is provisional for a generic character; the last pass overwrites it where
            // the type stores a size.
            d.size = d.metaClass == ids::kTypeDefGenericCharacter ? 1 : 2;
            break;
        case TypeCategory::StrongObjRef:
            // A missing reference becomes the null id, which CompleteMetaDictionary tests for
            // before it follows the class.
            d.referencedClass = t.WeakAuid(pids::kStrongRefType).value_or(AUID{});
            break;
        case TypeCategory::WeakObjRef:
            d.referencedClass = t.WeakAuid(pids::kWeakRefType).value_or(AUID{});
            d.targetSet = AuidArray(t, pids::kTargetSet);
            break;
        case TypeCategory::Enum: {
            d.elementType = t.WeakAuid(pids::kEnumElementType).value_or(AUID{});
            auto names = DecodeStringArray(t.Data(pids::kEnumElementNames).value_or(ByteView{}));
            auto values = t.Data(pids::kEnumElementValues).value_or(ByteView{});
            // Names and values are separate arrays paired by position, for as long as both last. A
            // value takes 8 bytes, so 3 names with 20 bytes of values give two elements: the third
            // would need 24.
            for (size_t k = 0; k < names.size() && (k + 1) * 8 <= values.size(); ++k)
                d.enumElements.emplace_back(names[k], int64_t(le::Get64(values.data() + 8 * k)));
            break;
        }
        case TypeCategory::FixedArray:
            d.elementType = t.WeakAuid(pids::kFixedArrayElementType).value_or(AUID{});
            d.elementCount = uint32_t(t.UInt(pids::kFixedArrayCount).value_or(0));
            break;
        case TypeCategory::VariableArray:
            d.elementType = t.WeakAuid(pids::kVarArrayElementType).value_or(AUID{});
            break;
        case TypeCategory::Set:
            d.elementType = t.WeakAuid(pids::kSetElementType).value_or(AUID{});
            break;
        case TypeCategory::String:
            d.elementType = t.WeakAuid(pids::kStringElementType).value_or(AUID{});
            break;
        case TypeCategory::Rename:
            d.elementType = t.WeakAuid(pids::kRenamedType).value_or(AUID{});
            break;
        case TypeCategory::Record: {
            auto names = DecodeStringArray(t.Data(pids::kRecordMemberNames).value_or(ByteView{}));
            auto types = t.WeakArray(pids::kRecordMemberTypes);
            // The member types may be absent as a whole, hence the test of types in the loop
            // condition. Names without a type, or types without a name, are dropped; a key that is
            // no AUID becomes the null id.
            for (size_t k = 0; types && k < names.size() && k < types->keys.size(); ++k)
                d.members.emplace_back(names[k], AUID::FromBytes(types->keys[k]).value_or(AUID{}));
            break;
        }
        case TypeCategory::ExtEnum: {
            auto names = DecodeStringArray(t.Data(pids::kExtEnumElementNames).value_or(ByteView{}));
            auto values = AuidArray(t, pids::kExtEnumElementValues);
            for (size_t k = 0; k < names.size() && k < values.size(); ++k) d.extEnumElements.emplace_back(names[k], values[k]);
            break;
        }
        default:
            break;
        }
        mMeta->AddType(std::move(d));
    }
    for (size_t i = 0; i < md->Count(pids::kClassDefinitions); ++i) {
        const Object& c = *md->ElementAt(pids::kClassDefinitions, i);
        auto id = c.Auid(pids::kMetaIdentification);
        if (!id) continue;
        // A class without a parent reference becomes its own parent. That is how the top of a
        // hierarchy is marked, and CompleteMetaDictionary stops climbing when parent equals id.
        mMeta->AddClass(*id, c.String(pids::kMetaName).value_or(u""), c.WeakAuid(pids::kParentClass).value_or(*id),
                        c.Bool(pids::kIsConcrete).value_or(false));
        // AddClass takes no description, so it is set on the registered class afterwards.
        if (auto desc = c.String(pids::kMetaDescription)) mMeta->MutableClass(*id)->description = *desc;
    }
    // Properties after all classes, so that a property's owner is known.
    for (size_t i = 0; i < md->Count(pids::kClassDefinitions); ++i) {
        const Object& c = *md->ElementAt(pids::kClassDefinitions, i);
        auto id = c.Auid(pids::kMetaIdentification);
        if (!id) continue;
        for (size_t k = 0; k < c.Count(pids::kProperties); ++k) {
            const Object& p = *c.ElementAt(pids::kProperties, k);
            auto pid = p.UInt(pids::kLocalIdentification);
            auto pidAuid = p.Auid(pids::kMetaIdentification);
            if (!pidAuid) continue;
            // 0 stands for "no pid" in this code. A value that does not fit becomes 0 too, so
            // 0x10001 is not cut down to pid 1.
            uint16_t local = pid && *pid <= 0xFFFF ? uint16_t(*pid) : 0;
            PropertyDef* def = mMeta->AddProperty(*id, *pidAuid, p.String(pids::kMetaName).value_or(u""),
                                                  p.Auid(pids::kPropType).value_or(AUID{}),
                                                  p.Bool(pids::kIsOptional).value_or(true),
                                                  p.Bool(pids::kIsUniqueIdentifier).value_or(false), local);
            // A null result is reported as a pid clash and ends the refresh.
            if (!def) {
                if (error) {
                    char buf[96];
                    std::snprintf(buf, sizeof buf, "metadictionary: pid 0x%04x is declared by two properties", local);
                    *error = buf;
                }
                return false;
            }
        }
    }
    // Generic character sizes are a dynamic-pid property.
    if (const PropertyDef* cs = mMeta->Property(kCharacterSizeProp); cs && cs->pid) {
        // Needs its own pass, because the pid under which the size is stored is known only once
        // the class definitions have been read. A type without that property keeps the size of 1
        // set earlier.
        for (size_t i = 0; i < md->Count(pids::kTypeDefinitions); ++i) {
            const Object& t = *md->ElementAt(pids::kTypeDefinitions, i);
            if (!(t.ClassId() == ids::kTypeDefGenericCharacter)) continue;
            if (auto id = t.Auid(pids::kMetaIdentification); id && t.UInt(cs->pid))
                mMeta->MutableType(*id)->size = uint8_t(*t.UInt(cs->pid));
        }
    }
    return true;
}

// ---------------------------------------------------------------- completing the MetaDictionary

namespace {
// Adds the class and the pids of an object, and of the objects below it, to the two sets. Descent
// is by strong references; for other forms the pid is recorded and nothing is followed, so a weak
// reference cannot lead the walk round in a circle.
void CollectUsed(const Object& o, std::unordered_set<AUID>& classes, std::unordered_set<uint16_t>& pidsUsed, bool isRoot) {
    if (!isRoot) classes.insert(o.ClassId());
    for (size_t i = 0; i < o.PropertyCount(); ++i) {
        uint16_t pid = o.PidAt(i);
        if (!isRoot) pidsUsed.insert(pid);
        switch (o.FormAt(i)) {
        case StoredForm::StrongRef:
            if (Object* c = o.Child(pid)) CollectUsed(*c, classes, pidsUsed, false);
            break;
        case StoredForm::StrongRefVector:
        case StoredForm::StrongRefSet:
            for (size_t k = 0, n = o.Count(pid); k < n; ++k) CollectUsed(*o.ElementAt(pid, k), classes, pidsUsed, false);
            break;
        default:
            break;
        }
    }
}
} // namespace

// Scans the Header's tree and passes the result on. The overload adds what the rest of Root uses,
// so a store without a Header simply starts with empty sets.
size_t Store::CompleteMetaDictionary() {
    UsedDefinitions used;
    if (const Object* h = Header()) CollectUsed(*h, used.classes, used.pids, false);
    return CompleteMetaDictionary(used);
}

// The caller must have put the classes and pids used under the Header into used, since that tree
// is not scanned here; the sets grow further during the call. The result is the number of
// definition objects added, with classes, properties and types each counting one.
size_t Store::CompleteMetaDictionary(UsedDefinitions& used) {
    MetaDict& m = *mMeta;
    Object* md = MetaDictionaryObject();
    if (!md) md = mRoot->SetChild(pids::kRootMetaDictionary, NewObject(ids::kMetaDictionary));
    // A set that is already there is kept with its definitions. The key is the identification, an
    // AUID of 16 bytes.
    if (md->FormOf(pids::kClassDefinitions) != StoredForm::StrongRefSet)
        md->CreateSet(pids::kClassDefinitions, pids::kMetaIdentification, 16);
    if (md->FormOf(pids::kTypeDefinitions) != StoredForm::StrongRefSet)
        md->CreateSet(pids::kTypeDefinitions, pids::kMetaIdentification, 16);

    // What the MetaDictionary objects already hold.
    std::unordered_map<AUID, Object*> classObjects;
    // These indexes are updated whenever an object is appended below, so a later round does not
    // write the same definition twice.
    std::unordered_set<AUID> typesPresent, propsPresent;
    for (size_t i = 0; i < md->Count(pids::kClassDefinitions); ++i) {
        Object* c = md->ElementAt(pids::kClassDefinitions, i);
        // If two class objects carry the same id, emplace keeps the first, and new properties go
        // to that one.
        if (auto id = c->Auid(pids::kMetaIdentification)) classObjects.emplace(*id, c);
        for (size_t k = 0; k < c->Count(pids::kProperties); ++k)
            if (auto pid = c->ElementAt(pids::kProperties, k)->Auid(pids::kMetaIdentification)) propsPresent.insert(*pid);
    }
    for (size_t i = 0; i < md->Count(pids::kTypeDefinitions); ++i)
        if (auto id = md->ElementAt(pids::kTypeDefinitions, i)->Auid(pids::kMetaIdentification)) typesPresent.insert(*id);

    // Registered properties without a pid yet get their dynamic pid now.
    std::vector<AUID> unassigned;
    // The ids are copied out first, so that PidOf, which assigns pids, does not change the
    // dictionary while it is being walked. This has to happen before the rounds, because a
    // property without a pid is not listed there.
    for (const PropertyDef& p : m.Properties())
        if (p.declared && !p.pid) unassigned.push_back(p.id);
    for (const AUID& id : unassigned) m.PidOf(id);

    std::unordered_set<AUID>& usedClasses = used.classes;
    std::unordered_set<uint16_t>& usedPids = used.pids;
    // What the objects outside the Header use: the MetaDictionary's, and any others of Root.
    for (size_t i = 0; i < mRoot->PropertyCount(); ++i) {
        const uint16_t pid = mRoot->PidAt(i);
        // Already covered by the sets that the caller passed in.
        if (pid == pids::kRootHeader) continue;
        if (mRoot->FormAt(i) == StoredForm::StrongRef) {
            if (const Object* c = mRoot->Child(pid)) CollectUsed(*c, usedClasses, usedPids, false);
        } else if (mRoot->FormAt(i) == StoredForm::StrongRefVector || mRoot->FormAt(i) == StoredForm::StrongRefSet) {
            for (size_t k = 0, n = mRoot->Count(pid); k < n; ++k)
                CollectUsed(*mRoot->ElementAt(pid, k), usedClasses, usedPids, false);
        }
    }
    // Declared classes are written even if no object uses them. The owners of declared properties
    // are needed as well, because a property definition is stored inside its owner's class object.
    for (const ClassDef& c : m.Classes())
        if (c.declared) usedClasses.insert(c.id);
    for (const PropertyDef& p : m.Properties())
        if (p.declared) usedClasses.insert(p.owner);

    size_t added = 0;
    // The needs are worked out afresh in each round, since writing definitions can bring new
    // classes into use. With empty definition sets, the first round writes the MetaDictionary's
    // class, which makes ClassDefinition itself a used class; the second round can then write that
    // one. The count bounds the loop.
    for (int round = 0; round < 4; ++round) {
        std::unordered_set<AUID> needClasses, needTypes;
        std::vector<AUID> classWork, typeWork;
        // Puts an id on the worklist the first time it is asked for, which is what ends the walk
        // when classes and types refer to each other in a circle. Ids unknown to the dictionary
        // are passed over, so the lookups for popped ids below find a definition.
        auto needClass = [&](const AUID& id) {
            if (!(id == ids::kRoot) && m.Class(id) && needClasses.insert(id).second) classWork.push_back(id);
        };
        auto needType = [&](const AUID& id) {
            if (m.Type(id) && needTypes.insert(id).second) typeWork.push_back(id);
        };
        // Which properties a class lists: all of a new class's with a pid; for a class the
        // file declares, its own plus those used or registered.
        auto listed = [&](const ClassDef& c, const PropertyDef& p) {
            // Without a pid there would be nothing to store as the property's local
            // identification.
            if (!p.pid) return false;
            if (!classObjects.count(c.id)) return true;
            return propsPresent.count(p.id) || usedPids.count(p.pid) || p.declared;
        };
        for (const AUID& id : usedClasses) needClass(id);
        for (const TypeDef& t : m.Types())
            if (t.declared) needType(t.id);
        // Computes the closure of the needs. The two lists feed each other: a class asks for its
        // parent and for the types of its listed properties, and a type asks for its element and
        // member types and for the class it refers to. A property holding a vector of strong
        // references thus leads from the vector type to the reference type and on to the
        // referenced class.
        while (!classWork.empty() || !typeWork.empty()) {
            while (!classWork.empty()) {
                AUID id = classWork.back();
                classWork.pop_back();
                const ClassDef* c = m.Class(id);
                // The top class is its own parent, so there is nothing more to ask for.
                if (!(c->parent == c->id)) needClass(c->parent);
                for (const PropertyDef* p : c->properties)
                    if (listed(*c, *p)) needType(p->type);
            }
            while (!typeWork.empty()) {
                AUID id = typeWork.back();
                typeWork.pop_back();
                const TypeDef* t = m.Type(id);
                if (!t->elementType.IsNull()) needType(t->elementType);
                for (const auto& mem : t->members) needType(mem.second);
                if (!t->referencedClass.IsNull()) needClass(t->referencedClass);
            }
        }

        // Refers to a definition by its identification: path names the set to search, key the
        // member. Parents and referenced classes go with kClassPath, element types with kTypePath.
        auto weakTo = [&](Object& o, uint16_t pid, const std::vector<uint16_t>& path, const AUID& key) {
            WeakRef r{path, pids::kMetaIdentification, Encode(key)};
            o.SetWeak(pid, r);
        };
        // The description and the unique flag are left out when empty or false, because
        // RefreshMeta reads their absence as just that. The optional flag must be written either
        // way: its absence is read as true.
        auto propObject = [&](const PropertyDef& p) {
            auto o = NewObject(ids::kPropertyDefinition);
            o->SetAuid(pids::kMetaIdentification, p.id);
            o->SetString(pids::kMetaName, p.name);
            if (!p.description.empty()) o->SetString(pids::kMetaDescription, p.description);
            o->SetAuid(pids::kPropType, p.type);
            o->SetBool(pids::kIsOptional, p.optional);
            o->SetUInt16(pids::kLocalIdentification, p.pid);
            if (p.unique) o->SetBool(pids::kIsUniqueIdentifier, true);
            return o;
        };
        // Goes through the dictionary and not through needClasses, so the objects are appended in
        // the dictionary's order and not in that of a hash set.
        for (const ClassDef& c : m.Classes()) {
            if (!needClasses.count(c.id)) continue;
            auto it = classObjects.find(c.id);
            Object* co = it == classObjects.end() ? nullptr : it->second;
            // Must be remembered here. Once the new object is in classObjects, listed() applies
            // the narrower rule for existing classes and would leave out properties that a new
            // class has to list.
            bool isNew = !co;
            if (!co) {
                auto o = NewObject(ids::kClassDefinition);
                o->SetAuid(pids::kMetaIdentification, c.id);
                o->SetString(pids::kMetaName, c.name);
                if (!c.description.empty()) o->SetString(pids::kMetaDescription, c.description);
                weakTo(*o, pids::kParentClass, kClassPath, c.parent);
                o->SetBool(pids::kIsConcrete, c.concrete);
                co = md->Append(pids::kClassDefinitions, std::move(o));
                classObjects.emplace(c.id, co);
                // The object just made is itself an instance of ClassDefinition, so that class
                // needs a definition too; the test at the end of the round looks for it.
                usedClasses.insert(ids::kClassDefinition);
                ++added;
            }
            for (const PropertyDef* p : c.properties) {
                // Skips properties without a pid, those already written, and, for a class that had
                // its object before, those that listed() turns down.
                if (!p->pid || propsPresent.count(p->id) || !(isNew || listed(c, *p))) continue;
                // Created on the first property, so that a class without any gets no empty set.
                if (co->FormOf(pids::kProperties) != StoredForm::StrongRefSet)
                    co->CreateSet(pids::kProperties, pids::kMetaIdentification, 16);
                co->Append(pids::kProperties, propObject(*p));
                propsPresent.insert(p->id);
                usedClasses.insert(ids::kPropertyDefinition);
                ++added;
            }
        }
        for (const TypeDef& t : m.Types()) {
            // The metaclass is the class of the object to be made, so a type without one cannot be
            // stored and is passed over.
            if (!needTypes.count(t.id) || typesPresent.count(t.id) || t.metaClass.IsNull()) continue;
            auto o = NewObject(t.metaClass);
            o->SetAuid(pids::kMetaIdentification, t.id);
            o->SetString(pids::kMetaName, t.name);
            if (!t.description.empty()) o->SetString(pids::kMetaDescription, t.description);
            // The mirror image of the switch in RefreshMeta. A field added to one has to be added
            // to the other, or it is lost between writing and reading.
            switch (t.category) {
            case TypeCategory::Int:
                o->SetUInt8(pids::kIntSize, t.size);
                o->SetBool(pids::kIntIsSigned, t.isSigned);
                break;
            case TypeCategory::StrongObjRef:
                weakTo(*o, pids::kStrongRefType, kClassPath, t.referencedClass);
                break;
            case TypeCategory::WeakObjRef: {
                weakTo(*o, pids::kWeakRefType, kClassPath, t.referencedClass);
                Bytes b;
                // The ids are joined without a count, 16 bytes each, as AuidArray splits them:
                // three targets make 48 bytes.
                for (const AUID& a : t.targetSet) a.AppendTo(b);
                o->SetData(pids::kTargetSet, b);
                break;
            }
            case TypeCategory::Enum: {
                weakTo(*o, pids::kEnumElementType, kTypePath, t.elementType);
                std::vector<std::u16string> names;
                Bytes values;
                for (const auto& e : t.enumElements) {
                    names.push_back(e.first);
                    // Eight bytes per value, in the order of the names, since RefreshMeta pairs
                    // them by position.
                    le::Put64(values, uint64_t(e.second));
                }
                o->SetData(pids::kEnumElementNames, EncodeStringArray(names));
                o->SetData(pids::kEnumElementValues, values);
                break;
            }
            case TypeCategory::FixedArray:
                weakTo(*o, pids::kFixedArrayElementType, kTypePath, t.elementType);
                o->SetUInt32(pids::kFixedArrayCount, t.elementCount);
                break;
            case TypeCategory::VariableArray:
                weakTo(*o, pids::kVarArrayElementType, kTypePath, t.elementType);
                break;
            case TypeCategory::Set:
                weakTo(*o, pids::kSetElementType, kTypePath, t.elementType);
                break;
            case TypeCategory::String:
                weakTo(*o, pids::kStringElementType, kTypePath, t.elementType);
                break;
            case TypeCategory::Rename:
                weakTo(*o, pids::kRenamedType, kTypePath, t.elementType);
                break;
            case TypeCategory::Record: {
                // Keys and names are filled in the same loop, because the reader matches the type
                // of a member to its name by index.
                WeakRefArray a{kTypePath, pids::kMetaIdentification, 16, {}};
                std::vector<std::u16string> names;
                for (const auto& mem : t.members) {
                    a.keys.push_back(Encode(mem.second));
                    names.push_back(mem.first);
                }
                o->SetWeakArray(pids::kRecordMemberTypes, StoredForm::WeakRefVector, a);
                o->SetData(pids::kRecordMemberNames, EncodeStringArray(names));
                break;
            }
            case TypeCategory::ExtEnum: {
                std::vector<std::u16string> names;
                Bytes values;
                for (const auto& e : t.extEnumElements) {
                    names.push_back(e.first);
                    e.second.AppendTo(values);
                }
                o->SetData(pids::kExtEnumElementNames, EncodeStringArray(names));
                o->SetData(pids::kExtEnumElementValues, values);
                break;
            }
            case TypeCategory::Character:
                // Only the generic kind stores a size; for the other one RefreshMeta assumes 2
                // bytes.
                if (t.metaClass == ids::kTypeDefGenericCharacter) {
                    if (uint16_t pid = m.PidOf(kCharacterSizeProp)) {
                        o->SetUInt8(pid, t.size);
                        // Marks the property as used, since listed() consults usedPids for a class
                        // that already has an object.
                        usedPids.insert(pid);
                    }
                }
                break;
            default:
                break;
            }
            usedClasses.insert(t.metaClass);
            md->Append(pids::kTypeDefinitions, std::move(o));
            typesPresent.insert(t.id);
            ++added;
        }
        // New definition objects may be of classes not declared yet: go round again.
        bool missing = false;
        // Classes the dictionary does not know are not counted as missing: no round could write
        // them.
        for (const AUID& id : usedClasses) missing = missing || (m.Class(id) && !classObjects.count(id));
        if (!missing) break;
    }
    return added;
}

} // namespace aafstore

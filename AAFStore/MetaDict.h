// The metadictionary of one file: the standard classes, properties and types (built-in tables,
// MetaDictTables.cpp) merged with every class, property and type the file declares.
//
// A Store owns one MetaDict. Definitions are looked up by AUID; properties also by their local
// pid. Fixed pids (< 0x8000) are the same in every file; properties without one (extensions and
// some newer standard properties) get a file-local dynamic pid, handed out from 0xFFFF counting
// down (the first free one), when a file declares them or when they are first used.
//
// Pointers returned stay valid for the MetaDict's lifetime (definitions are never removed).
#pragma once
#include "AAFStore/StoreTypes.h"
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace aafstore {

class Object;

// Type categories; the numbers are those of the SDK's eAAFTypeCategory_e.
enum class TypeCategory : uint8_t {
    Unknown = 0, Int = 1, Character = 2, StrongObjRef = 3, WeakObjRef = 4, Rename = 5, Enum = 6,
    FixedArray = 7, VariableArray = 8, Set = 9, Record = 10, Stream = 11, String = 12,
    ExtEnum = 13, Indirect = 14, Opaque = 15, Encrypted = 16,
};

struct TypeDef {
    AUID id;
    std::u16string name;
    std::u16string description;           // empty when none
    TypeCategory category = TypeCategory::Unknown;
    AUID metaClass;                       // the TypeDefinition* class that stores it
    uint8_t size = 0;                     // Int: 1/2/4/8; Character: 2; generic character: its size
    bool isSigned = false;                // Int
    AUID elementType;                     // Enum, FixedArray, VariableArray, Set, String; Rename: renamed type
    uint32_t elementCount = 0;            // FixedArray
    std::vector<std::pair<std::u16string, int64_t>> enumElements;  // Enum
    std::vector<std::pair<std::u16string, AUID>> extEnumElements;  // ExtEnum
    std::vector<std::pair<std::u16string, AUID>> members;          // Record: member name, type
    AUID referencedClass;                 // StrongObjRef, WeakObjRef
    std::vector<AUID> targetSet;          // WeakObjRef: property AUIDs walked from Root
    bool builtin = false;                 // from the standard tables
    bool declared = false;                // declared by the file (or registered; written on save)
};

struct PropertyDef {
    AUID id;
    std::u16string name;
    std::u16string description;
    AUID type;
    AUID owner;                           // the class that defines it
    uint16_t pid = 0;                     // 0: not yet assigned (no fixed pid, not used yet)
    bool optional = true;
    bool unique = false;
    bool builtin = false;
    bool declared = false;
    // The definition of `type` as last looked up (the interface layer's cache; checked by id).
    mutable const TypeDef* typeCache = nullptr;
};

struct ClassDef {
    AUID id;
    std::u16string name;
    std::u16string description;
    AUID parent;                          // equals id for a root class
    bool concrete = false;
    std::vector<PropertyDef*> properties; // own properties, not inherited
    bool builtin = false;
    bool declared = false;
};

class MetaDict {
public:
    MetaDict();                           // the standard tables only
    ~MetaDict();
    MetaDict(const MetaDict&) = delete;
    MetaDict& operator=(const MetaDict&) = delete;

    const ClassDef* Class(const AUID& id) const;
    const TypeDef* Type(const AUID& id) const;
    const PropertyDef* Property(const AUID& id) const;
    const PropertyDef* PropertyByPid(uint16_t pid) const;
    const ClassDef* ClassByName(std::u16string_view name) const;
    const TypeDef* TypeByName(std::u16string_view name) const;

    const ClassDef* Parent(const ClassDef& c) const; // nullptr for a root class or an unknown parent
    // True when classId is ancestor or a descendant of it (unknown classes: only identity).
    bool IsA(const AUID& classId, const AUID& ancestor) const;
    // Property of the class or of one of its ancestors, by AUID or by name.
    const PropertyDef* FindProperty(const AUID& classId, const AUID& propertyId) const;
    const PropertyDef* FindPropertyByName(const AUID& classId, std::u16string_view name) const;
    // Every property of the class and its ancestors, root class first.
    std::vector<const PropertyDef*> AllProperties(const AUID& classId) const;
    // The property marked unique (the set key) of a class or its ancestors; nullptr when none.
    const PropertyDef* UniqueProperty(const AUID& classId) const;

    // Type helpers. ResolveRename follows renames to the underlying type.
    const TypeDef* ResolveRename(const TypeDef* t) const;
    // Stored byte size of a fixed-size type (integers, enums, records, fixed arrays, ...).
    std::optional<size_t> FixedSize(const AUID& typeId) const;
    // Stored form a property of this type uses (Data for anything that is not a reference or stream).
    StoredForm FormOf(const AUID& typeId) const;
    // Pid path from Root of a weak-reference type's target set (empty when unknown).
    std::vector<uint16_t> TargetPath(const AUID& weakRefType) const;

    // The local pid of a property, assigning a dynamic one on first use; 0 when unknown.
    uint16_t PidOf(const AUID& propertyId);
    // The next dynamic pid that would be assigned (first free from 0xFFFF down); 0 when full.
    uint16_t NextDynamicPid() const;

    // Registration (also used when reading a file's MetaDictionary). Adding a definition that
    // exists updates it with the given data and marks it declared; declared definitions are
    // written to the file's MetaDictionary on save. AddType fills metaClass from the category
    // when it is null. AddProperty with pid 0 takes
    // the fixed pid of a standard property or leaves it to PidOf; a pid already used by another
    // property is refused (nullptr).
    ClassDef* AddClass(const AUID& id, std::u16string name, const AUID& parent, bool concrete);
    PropertyDef* AddProperty(const AUID& classId, const AUID& id, std::u16string name,
                             const AUID& type, bool optional, bool unique = false, uint16_t pid = 0);
    TypeDef* AddType(TypeDef def);
    ClassDef* MutableClass(const AUID& id);
    TypeDef* MutableType(const AUID& id);
    PropertyDef* MutableProperty(const AUID& id);

    // Every definition, in table order then registration order.
    const std::deque<ClassDef>& Classes() const { return mClasses; }
    const std::deque<TypeDef>& Types() const { return mTypes; }
    const std::deque<PropertyDef>& Properties() const { return mProperties; }

private:
    std::deque<ClassDef> mClasses;
    std::deque<TypeDef> mTypes;
    std::deque<PropertyDef> mProperties;
    std::unordered_map<AUID, ClassDef*> mClassById;
    std::unordered_map<AUID, TypeDef*> mTypeById;
    std::unordered_map<AUID, PropertyDef*> mPropertyById;
    std::unordered_map<uint16_t, PropertyDef*> mPropertyByPid;
};

// Well-known ids of the object model.
namespace ids {
// Classes
extern const AUID kRoot, kInterchangeObject, kMetaDictionary, kMetaDefinition, kClassDefinition,
    kPropertyDefinition, kTypeDefinition, kHeader, kIdentification, kContentStorage, kDictionary,
    kParameter, kDefinitionObject, kDataDefinition, kContainerDefinition, kEssenceData;
// The TypeDefinition classes
extern const AUID kTypeDefInteger, kTypeDefStrongObjRef, kTypeDefWeakObjRef, kTypeDefEnum,
    kTypeDefFixedArray, kTypeDefVariableArray, kTypeDefSet, kTypeDefString, kTypeDefStream,
    kTypeDefRecord, kTypeDefRename, kTypeDefExtEnum, kTypeDefIndirect, kTypeDefOpaque,
    kTypeDefCharacter, kTypeDefGenericCharacter;
// File signatures and the root storage class id
extern const AUID kSignature4096, kSignature512;
} // namespace ids

// Pids of the object model used by the store itself.
namespace pids {
constexpr uint16_t kRootMetaDictionary = 0x0001, kRootHeader = 0x0002;
constexpr uint16_t kClassDefinitions = 0x0003, kTypeDefinitions = 0x0004;
constexpr uint16_t kMetaIdentification = 0x0005, kMetaName = 0x0006, kMetaDescription = 0x0007;
constexpr uint16_t kParentClass = 0x0008, kProperties = 0x0009, kIsConcrete = 0x000A;
constexpr uint16_t kPropType = 0x000B, kIsOptional = 0x000C, kLocalIdentification = 0x000D,
                   kIsUniqueIdentifier = 0x000E;
constexpr uint16_t kIntSize = 0x000F, kIntIsSigned = 0x0010, kStrongRefType = 0x0011,
                   kWeakRefType = 0x0012, kTargetSet = 0x0013, kEnumElementType = 0x0014,
                   kEnumElementNames = 0x0015, kEnumElementValues = 0x0016,
                   kFixedArrayElementType = 0x0017, kFixedArrayCount = 0x0018,
                   kVarArrayElementType = 0x0019, kSetElementType = 0x001A,
                   kStringElementType = 0x001B, kRecordMemberTypes = 0x001C,
                   kRecordMemberNames = 0x001D, kRenamedType = 0x001E,
                   kExtEnumElementNames = 0x001F, kExtEnumElementValues = 0x0020;
constexpr uint16_t kHeaderByteOrder = 0x3B01, kHeaderLastModified = 0x3B02, kHeaderContent = 0x3B03,
                   kHeaderDictionary = 0x3B04, kHeaderVersion = 0x3B05,
                   kHeaderIdentificationList = 0x3B06, kHeaderObjectModelVersion = 0x3B07;
constexpr uint16_t kContentMobs = 0x1901, kContentEssenceData = 0x1902;
constexpr uint16_t kDefIdentification = 0x1B01, kDefName = 0x1B02, kDefDescription = 0x1B03;
constexpr uint16_t kDictDataDefinitions = 0x2605, kDictContainerDefinitions = 0x2608;
constexpr uint16_t kOperationGroupParameters = 0x0B03, kParameterDefinition = 0x4C01;
} // namespace pids

} // namespace aafstore

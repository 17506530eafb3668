// The standard classes, properties and types of the object model as built-in tables
// (generated into MetaDictTables.cpp by scripts/gen_metadict_tables.py).
#pragma once
#include "AAFStore/StoreTypes.h"
#include <cstddef>

namespace aafstore::tables {

struct PropertyRow {
    const char16_t* name;
    AUID id;
    AUID owner;
    AUID type;
    uint16_t pid;      // 0: no fixed pid (dynamic)
    bool optional;
    bool unique;
};

struct ClassRow {
    const char16_t* name;
    AUID id;
    AUID parent;       // equals id for a root class
    bool concrete;
};

struct TypeRow {
    const char16_t* name;
    AUID id;
    uint8_t category;  // TypeCategory
    AUID metaClass;
    uint8_t size;
    bool isSigned;
    AUID elementType;  // element type, or the renamed type
    uint32_t count;
    AUID referencedClass;
    // Side-array slices: enum names + values, ext-enum names + AUIDs, record member names +
    // type AUIDs, weak-reference target set (AUIDs only).
    uint32_t firstName, firstValue, firstAuid, n;
};

struct DefinitionRow {
    uint16_t dictionaryPid; // 0x2605 data, 0x2608 container definitions
    AUID id;
    const char16_t* name;
    const char16_t* description; // may be nullptr
};

extern const PropertyRow kProperties[];
extern const size_t kPropertyCount;
extern const ClassRow kClasses[];
extern const size_t kClassCount;
extern const TypeRow kTypes[];
extern const size_t kTypeCount;
extern const char16_t* const kTypeNames[];
extern const int64_t kTypeValues[];
extern const AUID kTypeAuids[];
extern const DefinitionRow kDefinitions[];
extern const size_t kDefinitionCount;

} // namespace aafstore::tables

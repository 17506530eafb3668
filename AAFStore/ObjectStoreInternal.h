// Internals shared by the object store's sources (not part of the interface).
#pragma once
#include "AAFStore/ObjectStore.h"
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace aafstore {

constexpr uint32_t kNoSlot = 0xFFFFFFFF;

// Hash of set keys, looked up by string_view without a copy.
struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view k) const noexcept { return std::hash<std::string_view>{}(k); }
};

// What a strong reference, collection or data stream property owns.
struct Object::Slot {
    AAFSTORE_POOLED
    PoolVector<std::unique_ptr<Object>> items; // one for a strong reference
    uint16_t keyPid = 0;                       // sets
    uint8_t keySize = 0;
    PoolVector<uint8_t> fileKeys;              // keys as read (keySize each), fallback for keyless elements
    using Index = std::unordered_map<std::string, uint32_t, KeyHash, std::equal_to<>>;
    mutable std::unique_ptr<Index> index; // built on the first look-up
    mutable bool indexValid = false;
    std::unique_ptr<DataStream> stream;
};

struct Store::UsedDefinitions {
    std::unordered_set<AUID> classes;
    std::unordered_set<uint16_t> pids;
};

// Child storage and stream names: the property name + "-" + the pid in hex, shortened to the
// budget of a compound-file entry name.
std::u16string MangledName(std::u16string_view propertyName, uint16_t pid, size_t budget);

} // namespace aafstore

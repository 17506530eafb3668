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

// What a strong reference, collection or data stream property owns.
struct Object::Slot {
    AAFSTORE_POOLED
    PoolVector<std::unique_ptr<Object>> items; // one for a strong reference
    uint16_t keyPid = 0;                       // sets
    uint8_t keySize = 0;
    PoolVector<uint8_t> fileKeys;              // keys as read (keySize each), fallback for keyless elements
    // A set's look-up, built on the first one: element positions + 1 (0: free) in an open-addressed
    // table by a hash of their keys, compared with the elements' own keys; the first of equal
    // keys is the one found.
    mutable PoolVector<uint32_t> index;
    mutable uint32_t indexed = 0;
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

// libFuzzer target: the compound-file reader over arbitrary bytes. Whatever opens is walked
// completely: every entry, every stream read whole and in pieces, every name looked up. A
// container that opens then goes to the object store, whose whole tree is printed.
#include "AAFStore/CfbFile.h"
#include "AAFStore/ObjectStore.h"
#include "AAFStore/StoreDump.h"

#include <sstream>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void WalkContainer(const aafstore::cfb::Reader& r)
{
    using aafstore::cfb::EntryType;
    std::vector<uint8_t> data;
    std::string error;
    for (uint32_t id = 0; id < r.Count(); ++id) {
        const auto& e = r.At(id);
        for (uint32_t c : e.children) {
            auto found = r.Child(id, r.At(c).name);
            if (!found) __builtin_trap(); // every child is found by its own name
        }
        if (e.type != EntryType::Stream) continue;
        if (!r.ReadStream(id, data, &error) || data.size() != e.size) __builtin_trap();
        uint8_t piece[100];
        size_t got = 0;
        for (uint64_t off : {uint64_t(0), e.size / 2, e.size ? e.size - 1 : 0, e.size + 1})
            (void)r.ReadStreamAt(id, off, piece, sizeof piece, &got);
    }
    (void)r.At(uint32_t(r.Count()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    std::string error;
    auto reader = aafstore::cfb::Reader::FromMemory(std::vector<uint8_t>(bytes, bytes + size), &error);
    if (reader) {
        WalkContainer(*reader);
        auto store = aafstore::Store::OpenMemory(std::vector<uint8_t>(bytes, bytes + size), &error);
        if (store) {
            std::ostringstream text;
            aafstore::DumpStore(*store, text);
        }
    } else if (error.empty()) {
        __builtin_trap(); // a failure always carries a message
    }
    return 0;
}

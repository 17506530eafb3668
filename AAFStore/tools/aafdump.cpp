// aafdump FILE: prints a file's object tree, one line per object and property.
#include "AAFStore/ObjectStore.h"
#include "AAFStore/StoreDump.h"
#include <cstdio>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: aafdump FILE\n");
        return 2;
    }
    std::string error;
    auto store = aafstore::Store::Open(aafstore::FromUtf8(argv[1]), &error);
    if (!store) {
        // Adds the path only when the message does not already contain it.
        if (error.find(argv[1]) == std::string::npos) error = std::string(argv[1]) + ": " + error;
        std::fprintf(stderr, "aafdump: %s\n", error.c_str());
        return 1;
    }
    // Has to come before the first output on std::cout.
    std::ios::sync_with_stdio(false);
    aafstore::DumpStore(*store, std::cout);
    std::cout.flush();
    // Tested after the flush, so a write that failed late, as on a full disk, still gives 1.
    return std::cout ? 0 : 1;
}

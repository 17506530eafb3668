// aafcopy IN OUT: reads a file through the object store and writes it again.
#include "AAFStore/ObjectStore.h"
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    unsigned sector = 0;
    int a = 1;
    // The index a marks IN, so argc - a must be 2: 4 - 2 with the flag, 3 - 1 without. Four
    // arguments without the flag give 3 and the usage text.
    if (argc == 4 && std::strcmp(argv[1], "--512") == 0) { sector = 512; a = 2; }
    if (argc - a != 2) {
        std::fprintf(stderr, "usage: aafcopy [--512] IN OUT\n");
        return 2;
    }
    std::string error;
    auto store = aafstore::Store::Open(aafstore::FromUtf8(argv[a]), &error);
    if (!store) {
        // The path goes in front only when the message does not already name it.
        if (error.find(argv[a]) == std::string::npos) error = std::string(argv[a]) + ": " + error;
        std::fprintf(stderr, "aafcopy: %s\n", error.c_str());
        return 1;
    }
    aafstore::SaveOptions options;
    // Without the flag a 512-byte source keeps its sector size; a source of any other size is
    // written with 4096.
    options.sectorSize = sector ? sector : (store->SourceSectorSize() == 512 ? 512 : 4096);
    if (!store->Save(aafstore::FromUtf8(argv[a + 1]), &error, options)) {
        if (error.find(argv[a + 1]) == std::string::npos) error = std::string(argv[a + 1]) + ": " + error;
        std::fprintf(stderr, "aafcopy: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// Dictionary: the metadata dictionary file of the host ("mxf_file.bin"). The header reader
// keeps its tables built in, so the dictionary only records the file it was loaded from.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace MXF {

class Dictionary {
public:
    // Loads the dictionary file (a UTF-8 path); none, with the reason in error, when it
    // cannot be read.
    static std::shared_ptr<const Dictionary> Load(const std::string& path, std::string& error);

    const std::string& Path() const { return mPath; }
    uint64_t Size() const { return mSize; }

private:
    std::string mPath;
    uint64_t mSize = 0;
};

} // namespace MXF

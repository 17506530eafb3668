// FileSource: an MXF file read by position (pread); a short read is an error.
#pragma once
#include <cstdint>
#include <string>

namespace MXF {

class FileSource {
public:
    FileSource() = default;
    ~FileSource();
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Opens the file (a UTF-8 path) for reading; false with the system error in error.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return mFd >= 0; }
    uint64_t Size() const { return mSize; }
    // Reads exactly size bytes at offset; false when the file holds fewer.
    bool ReadAt(uint64_t offset, void* buffer, size_t size) const;

private:
    int mFd = -1;
    uint64_t mSize = 0;
};

} // namespace MXF

// The host's media-utility library: plain and positional reads and 64-bit seeks on a file handle.
#pragma once
#include "Platform/kvoString.h"
#include <cstdint>

namespace MediaUtils {

// A file handle; kInvalidFile when closed.
using FileHandle = int;
inline constexpr FileHandle kInvalidFile = -1;

// Opens an existing file for reading; kInvalidFile on failure.
FileHandle OpenForRead(const kvocore::UTF16String& path);
void Close(FileHandle file);

// Reads up to size bytes at the current position; 0 on success (outRead 0 at the end), else
// a negative error.
int32_t VqRead(FileHandle file, void* buffer, uint32_t size, uint32_t* outRead);
// Reads up to size bytes at offset without moving the position; 0 when all size bytes were read,
// a negative error otherwise (a short read at the end included).
int32_t VqPRead(FileHandle file, void* buffer, uint32_t size, int64_t offset, uint32_t* outRead = nullptr);
// Moves the position; mode 0 from the start, 1 from the current position, 2 from the end.
int32_t SetFilePointer64(FileHandle file, int64_t offset, int mode, int64_t* outPosition = nullptr);

} // namespace MediaUtils

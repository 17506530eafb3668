// Files, directories and disk facts of the foundation library.
#pragma once
#include "Platform/kvoString.h"
#include <cstdint>
#include <memory>
#include <vector>

namespace KSL {

// Results: 0 success, negative failures (minus the system error number).
using FileResult = int32_t;

class File {
public:
    enum Access : int { kAccess_Read = 1, kAccess_Write = 2, kAccess_ReadWrite = 3 };
    enum Share : int { kShare_Read = 1, kShare_Write = 2 };
    // 2 creates or truncates, 8 opens an existing file; 1 creates a new file only, 4 opens or creates.
    enum Disposition : int { kCreateNew = 1, kCreateAlways = 2, kOpenAlways = 4, kOpenExisting = 8 };
    enum Attributes : int { kAttributes_Normal = 2 };
    enum SeekMode : int { kSeek_Begin = 0, kSeek_Current = 1, kSeek_End = 2 };

    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    static FileResult Create(const kvocore::UTF16String& path, int access, int share, int disposition,
                             int attributes, uint32_t flags, std::unique_ptr<File>& out);

    // outCount 0 at the end of the file.
    FileResult Read(void* buffer, uint32_t size, uint32_t& outCount);
    FileResult Write(const void* buffer, uint32_t size, uint32_t& outCount);
    FileResult SetFilePointer(int64_t offset, int mode, int64_t* outPosition = nullptr);
    FileResult GetSize(int64_t& outSize) const;
    FileResult Close();
    const kvocore::UTF16String& GetPath() const { return mPath; }

    static FileResult Delete(const kvocore::UTF16String& path);
    // 0 when the copy succeeded; a failed copy leaves no partial destination.
    static FileResult Copy(const kvocore::UTF16String& source, const kvocore::UTF16String& destination);
    // Renames source to destination, replacing it.
    static FileResult Move(const kvocore::UTF16String& source, const kvocore::UTF16String& destination);
    // Gives destination the permissions of source.
    static FileResult CopyPermissions(const kvocore::UTF16String& source, const kvocore::UTF16String& destination);

    // What stands at a path, found without opening it (so a pipe never blocks).
    enum Kind : int { kKind_None, kKind_Regular, kKind_Directory, kKind_Other };
    // kKind_None with the failure in outResult (-ENOENT when nothing is there).
    static Kind Examine(const kvocore::UTF16String& path, FileResult* outResult = nullptr);

private:
    File(kvocore::UTF16String path, int fd) : mPath(std::move(path)), mFd(fd) {}
    kvocore::UTF16String mPath;
    int mFd = -1;
};

// Test hook: file operations on paths that contain a given text fail.
struct FileFaults {
    enum Op : unsigned { kCreate = 1, kRead = 2, kWrite = 4, kCopy = 8, kDelete = 16, kMove = 32 };
    // ops is a mask of Op; an empty text clears the fault.
    static void Inject(unsigned ops, const kvocore::UTF16String& pathPart);
    static void Clear();
    static bool Fails(Op op, const kvocore::UTF16String& path);
};

class Directory {
public:
    // Creates the directory and its missing parents; 0 on success.
    static FileResult ConstructDirectory(const kvocore::UTF16String& path);
    static bool IsDirectory(const kvocore::UTF16String& path);
    // Creates a new directory "prefixXXXXXX" in parent, with a name no other caller can get, readable
    // by its owner only; out is its path with a trailing separator.
    static FileResult CreateUnique(const kvocore::UTF16String& parent, const kvocore::UTF16String& prefix,
                                   kvocore::UTF16String& out);
    // Deletes the directory and everything in it.
    static FileResult DeleteTree(const kvocore::UTF16String& path);
    // The paths of the files in dir (and below, when recursive), sorted, at most limit of them
    // (limit 0: no limit).
    static FileResult GetContainedFilePaths(const kvocore::UTF16String& dir, bool recursive, size_t limit,
                                            std::vector<kvocore::UTF16String>& out);
};

// The system's reason for a failure result, as text for the user.
kvocore::UTF16String ErrorText(FileResult result);

class DirectoryRegistry {
public:
    // Registered host directories by name ("dictionaries"); empty when not registered.
    static kvocore::UTF16String FindDirectory(const kvocore::UTF16String& name);
    static void RegisterDirectory(const kvocore::UTF16String& name, const kvocore::UTF16String& path);
};

class DiskUtils {
public:
    // A buffer size that reads from the path's device efficiently (a multiple of 4096).
    static uint32_t GetEfficientDiskBufferSizeFromPath(const kvocore::UTF16String& path);
};

} // namespace KSL

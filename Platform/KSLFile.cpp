/*
 * Carries out file and directory operations with POSIX calls, after turning UTF-16 paths into
 * native byte strings. Failures come back as negative numbers, usually the negated system error. A
 * File is made by Create and owns its descriptor until Close or destruction; Copy is built from
 * Create, Read, Write and Delete, so it inherits their rules. Many File operations first ask the
 * injected fault state whether they must fail. That state and the directory registry are shared by
 * the whole process, each behind its own mutex.
 */
#include "Platform/KSLFile.h"
#include "Platform/KSLPathUtils.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace KSL {

using kvocore::UTF16String;
using PathUtils::ToNative;

namespace {

// Call this straight after the failed system call, before anything else can change errno. An errno
// of 13 becomes -13; a value that is not positive becomes -1, so a failure can never read as 0,
// which means success.
FileResult Errno()
{
    return errno > 0 ? -errno : -1;
}

// Guards the mask and the text as a pair, so that Fails never combines a new mask with an old
// text.
std::mutex gFaultMutex;
unsigned gFaultOps = 0;
UTF16String gFaultPath;

} // namespace

void FileFaults::Inject(unsigned ops, const UTF16String& pathPart)
{
    std::lock_guard lock(gFaultMutex);
    // An empty text would be found in every path, so it switches the mask off instead of making
    // everything fail.
    gFaultOps = pathPart.empty() ? 0 : ops;
    gFaultPath = pathPart;
}

void FileFaults::Clear()
{
    Inject(0, {});
}

bool FileFaults::Fails(Op op, const UTF16String& path)
{
    std::lock_guard lock(gFaultMutex);
    // Op values are single bits: with kRead | kWrite (6) injected, kWrite (4) matches and kCopy
    // (8) does not. The text may stand anywhere in the path.
    return (gFaultOps & op) && path.find(gFaultPath) != UTF16String::npos;
}

File::~File()
{
    (void)Close();
}

// Empties out before anything can fail, so the caller holds a File only when the result is 0.
FileResult File::Create(const UTF16String& path, int access, int /*share*/, int disposition,
                        int /*attributes*/, uint32_t /*flags*/, std::unique_ptr<File>& out)
{
    out.reset();
    if (FileFaults::Fails(FileFaults::kCreate, path))
        return -EIO;
    int flags = O_CLOEXEC;
    // Only the low two bits count: 1 reads, 2 writes, and 3 or 0 opens for both.
    switch (access & 3) {
    case kAccess_Read: flags |= O_RDONLY; break;
    case kAccess_Write: flags |= O_WRONLY; break;
    default: flags |= O_RDWR; break;
    }
    // kOpenExisting adds no flag, so open itself fails when the file is missing. O_EXCL makes
    // kCreateNew atomic: of two callers racing for one name, one succeeds.
    switch (disposition) {
    case kCreateNew: flags |= O_CREAT | O_EXCL; break;
    case kCreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case kOpenAlways: flags |= O_CREAT; break;
    default: break;
    }
    std::string native = ToNative(path);
    if (native.empty())
        return -ENOENT;
    int fd = ::open(native.c_str(), flags, 0644);
    if (fd < 0)
        return Errno();
    struct stat st;
    // POSIX lets a directory be opened for reading, so it has to be turned away here; otherwise
    // the failure would come only at the first Read.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return -EISDIR;
    }
    out.reset(new File(path, fd));
    return 0;
}

// Repeats short reads until size bytes are in or the file ends, so a count below size with result
// 0 means the end was reached. After an error outCount still tells how many bytes arrived before
// it.
FileResult File::Read(void* buffer, uint32_t size, uint32_t& outCount)
{
    outCount = 0;
    if (mFd < 0)
        return -EBADF;
    if (FileFaults::Fails(FileFaults::kRead, mPath))
        return -EIO;
    auto* p = static_cast<char*>(buffer);
    while (outCount < size) {
        ssize_t n = ::read(mFd, p + outCount, size - outCount);
        if (n < 0) {
            // A signal interrupted the call before it moved any data, so it is simply tried again.
            if (errno == EINTR)
                continue;
            return Errno();
        }
        if (n == 0)
            break;
        outCount += static_cast<uint32_t>(n);
    }
    return 0;
}

// One write call may accept only part of the data, so the rest is offered again from p + outCount.
// On failure outCount holds what was already written, and the file position has moved by that
// much.
FileResult File::Write(const void* buffer, uint32_t size, uint32_t& outCount)
{
    outCount = 0;
    if (mFd < 0)
        return -EBADF;
    if (FileFaults::Fails(FileFaults::kWrite, mPath))
        return -EIO;
    const auto* p = static_cast<const char*>(buffer);
    while (outCount < size) {
        ssize_t n = ::write(mFd, p + outCount, size - outCount);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Errno();
        }
        outCount += static_cast<uint32_t>(n);
    }
    return 0;
}

FileResult File::SetFilePointer(int64_t offset, int mode, int64_t* outPosition)
{
    if (mFd < 0)
        return -EBADF;
    // Any mode other than kSeek_Current and kSeek_End counts from the beginning.
    int whence = mode == kSeek_Current ? SEEK_CUR : mode == kSeek_End ? SEEK_END : SEEK_SET;
    off_t pos = ::lseek(mFd, static_cast<off_t>(offset), whence);
    if (pos < 0)
        return Errno();
    if (outPosition)
        *outPosition = pos;
    return 0;
}

// Leaves outSize untouched on failure. The size comes from the descriptor, so a rename of the path
// does not matter and the file position stays where it is.
FileResult File::GetSize(int64_t& outSize) const
{
    struct stat st;
    if (mFd < 0 || ::fstat(mFd, &st) != 0)
        return mFd < 0 ? -EBADF : Errno();
    outSize = st.st_size;
    return 0;
}

FileResult File::Close()
{
    if (mFd < 0)
        return 0;
    int r = ::close(mFd);
    // Cleared even when close reports an error: the number may soon belong to another file, and
    // the destructor must not close it a second time. Later calls to Close then return 0.
    mFd = -1;
    return r == 0 ? 0 : Errno();
}

FileResult File::Delete(const UTF16String& path)
{
    if (FileFaults::Fails(FileFaults::kDelete, path))
        return -EIO;
    std::string native = ToNative(path);
    if (native.empty() || ::unlink(native.c_str()) != 0)
        return Errno();
    return 0;
}

// Opens the source first, so a missing source leaves an existing destination as it was. Injected
// create, read and write faults on either path also reach this method through the File calls it
// makes.
FileResult File::Copy(const UTF16String& source, const UTF16String& destination)
{
    if (FileFaults::Fails(FileFaults::kCopy, source) || FileFaults::Fails(FileFaults::kCopy, destination))
        return -EIO;
    std::unique_ptr<File> in, out;
    FileResult r = Create(source, kAccess_Read, kShare_Read, kOpenExisting, kAttributes_Normal, 0, in);
    if (r < 0)
        return r;
    r = Create(destination, kAccess_Write, kShare_Write, kCreateAlways, kAttributes_Normal, 0, out);
    if (r < 0)
        return r;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        uint32_t got = 0, put = 0;
        r = in->Read(buffer.data(), static_cast<uint32_t>(buffer.size()), got);
        // The loop ends with r at 0 only when the source is exhausted; a failed read or write
        // leaves its own error in r.
        if (r < 0 || got == 0)
            break;
        r = out->Write(buffer.data(), got, put);
        if (r < 0)
            break;
    }
    // Some file systems report a failed write only on closing, so the copy counts as done after
    // Close succeeds, not after the last Write.
    if (r == 0)
        r = out->Close();
    if (r < 0) {
        // Closes the destination before it is deleted. The result of the deletion is dropped so
        // that the caller gets the error that stopped the copy.
        out.reset();
        (void)Delete(destination);
        return r;
    }
    return 0;
}

// A rename works within one file system only; across two it fails with -EXDEV, and there is no
// fallback to Copy here.
FileResult File::Move(const UTF16String& source, const UTF16String& destination)
{
    if (FileFaults::Fails(FileFaults::kMove, source) || FileFaults::Fails(FileFaults::kMove, destination))
        return -EIO;
    if (::rename(ToNative(source).c_str(), ToNative(destination).c_str()) != 0)
        return Errno();
    return 0;
}

FileResult File::CopyPermissions(const UTF16String& source, const UTF16String& destination)
{
    struct stat st;
    // The mask 07777 drops the file-type bits of st_mode and keeps the permission, set-ID and
    // sticky bits.
    if (::stat(ToNative(source).c_str(), &st) != 0 || ::chmod(ToNative(destination).c_str(), st.st_mode & 07777) != 0)
        return Errno();
    return 0;
}

// Uses stat, which follows symbolic links: a link is reported as what it points to, and a dangling
// one as kKind_None.
File::Kind File::Examine(const UTF16String& path, FileResult* outResult)
{
    if (outResult)
        *outResult = 0;
    struct stat st;
    std::string native = ToNative(path);
    if (native.empty() || ::stat(native.c_str(), &st) != 0) {
        if (outResult)
            *outResult = native.empty() ? -ENOENT : Errno();
        return kKind_None;
    }
    if (S_ISREG(st.st_mode))
        return kKind_Regular;
    return S_ISDIR(st.st_mode) ? kKind_Directory : kKind_Other;
}

FileResult Directory::ConstructDirectory(const UTF16String& path)
{
    std::string native = ToNative(path);
    if (native.empty())
        return -ENOENT;
    // Makes each prefix in turn: "/a/b" gives "/a" at i = 2 and "/a/b" at i = 4. Starting at 1
    // keeps a leading slash from producing an empty name.
    for (size_t i = 1; i <= native.size(); ++i) {
        if (i == native.size() || native[i] == '/') {
            std::string part = native.substr(0, i);
            if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                return Errno();
        }
    }
    // EEXIST was accepted above even where a plain file holds the name, so the final path is
    // checked once more.
    return IsDirectory(path) ? 0 : -ENOTDIR;
}

bool Directory::IsDirectory(const UTF16String& path)
{
    struct stat st;
    std::string native = ToNative(path);
    return !native.empty() && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FileResult Directory::CreateUnique(const UTF16String& parent, const UTF16String& prefix, UTF16String& out)
{
    out.clear();
    if (parent.empty())
        return -ENOENT;
    // mkdtemp replaces the six X characters in place, so they must end the name and the buffer
    // must be writable.
    std::string name = ToNative(PathUtils::AddTrailingSlash(parent) + prefix) + "XXXXXX";
    if (!::mkdtemp(name.data()))
        return Errno();
    out = kvocore::utility::UTF8ToUTF16(name + "/");
    return 0;
}

// A path that does not exist counts as success, because remove_all then removes nothing and sets
// no error.
FileResult Directory::DeleteTree(const UTF16String& path)
{
    std::error_code ec;
    std::string native = ToNative(path);
    if (native.empty() || std::filesystem::remove_all(native, ec) == static_cast<std::uintmax_t>(-1) || ec)
        return ec ? -ec.value() : -ENOENT;
    return 0;
}

UTF16String ErrorText(FileResult result)
{
    // Takes the number with either sign; 0 gets the text of EIO.
    const int error = result < 0 ? -result : result;
    if (error == ENOSPC)
        return u"no space left on the device";
    if (error == EFBIG)
        return u"the file is larger than the system or the file-size limit allows";
    return kvocore::utility::UTF8ToUTF16(std::strerror(error > 0 ? error : EIO));
}

namespace {
// Adds what is not a directory, pipes and devices included. A directory that cannot be opened and
// an entry that cannot be examined are passed over silently, so the list may be incomplete without
// an error.
void Collect(const std::string& dir, bool recursive, std::vector<std::string>& out)
{
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    // Subdirectories wait here until this directory is closed, so the recursion holds one
    // directory handle open at a time however deep the tree is.
    std::vector<std::string> subdirs;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        std::string full = dir + (dir.empty() || dir.back() == '/' ? "" : "/") + name;
        struct stat st;
        if (::stat(full.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (recursive)
                subdirs.push_back(full);
        } else {
            out.push_back(full);
        }
    }
    ::closedir(d);
    std::sort(subdirs.begin(), subdirs.end());
    for (const auto& s : subdirs)
        Collect(s, recursive, out);
}
} // namespace

FileResult Directory::GetContainedFilePaths(const UTF16String& dir, bool recursive, size_t limit,
                                            std::vector<UTF16String>& out)
{
    if (!IsDirectory(dir))
        return -ENOTDIR;
    std::vector<std::string> found;
    Collect(ToNative(dir), recursive, found);
    // Sorting comes before the limit, so a limited call gets the first paths in byte order, not
    // whichever ones the system listed first.
    std::sort(found.begin(), found.end());
    for (const auto& f : found) {
        // Results are appended, and entries already in out count toward the limit: with 3 present
        // and a limit of 5, at most 2 are added.
        if (limit && out.size() >= limit)
            break;
        out.push_back(kvocore::utility::UTF8ToUTF16(f));
    }
    return 0;
}

namespace {
std::mutex gRegistryMutex;
// Hold gRegistryMutex while using the returned map. It is built on the first call, so it is ready
// whenever that call comes.
std::map<UTF16String, UTF16String>& Registry()
{
    static std::map<UTF16String, UTF16String> registry;
    return registry;
}
} // namespace

UTF16String DirectoryRegistry::FindDirectory(const UTF16String& name)
{
    std::lock_guard lock(gRegistryMutex);
    auto it = Registry().find(name);
    return it == Registry().end() ? UTF16String() : it->second;
}

void DirectoryRegistry::RegisterDirectory(const UTF16String& name, const UTF16String& path)
{
    std::lock_guard lock(gRegistryMutex);
    // Registering a name again replaces its path.
    Registry()[name] = path;
}

uint32_t DiskUtils::GetEfficientDiskBufferSizeFromPath(const UTF16String& path)
{
    struct stat st;
    uint32_t block = 4096;
    if (::stat(ToNative(path).c_str(), &st) == 0 && st.st_blksize > 0)
        block = static_cast<uint32_t>(st.st_blksize);
    uint32_t size = 64 * 1024;
    if (block > size)
        size = block;
    // Rounds up to a multiple of 4096. The usual 65536 stays as it is; a block size of 100000
    // would give 25 * 4096 = 102400. A path that cannot be examined gets 65536.
    return (size + 4095) / 4096 * 4096;
}

} // namespace KSL

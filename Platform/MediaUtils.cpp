/*
 * Wraps POSIX file descriptors, turning failures into negative errno values. Both read functions
 * loop because one system call may deliver fewer bytes than asked, and both report the bytes
 * gathered so far even on an error. They differ at the end of the file: VqRead accepts a short
 * count, VqPRead does not.
 */
#include "Platform/MediaUtils.h"
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace MediaUtils {

namespace {
int32_t Errno()
{
    // The fallback keeps the result negative even if errno holds no error.
    return errno > 0 ? -errno : -1;
}
} // namespace

FileHandle OpenForRead(const kvocore::UTF16String& path)
{
    std::string native = kvocore::utility::UTF16ToUTF8(path);
    if (native.empty())
        return kInvalidFile;
    int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    return fd < 0 ? kInvalidFile : fd;
}

void Close(FileHandle file)
{
    if (file >= 0)
        ::close(file);
}

int32_t VqRead(FileHandle file, void* buffer, uint32_t size, uint32_t* outRead)
{
    uint32_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < size) {
        ssize_t n = ::read(file, p + done, size - done);
        if (n < 0) {
            // A signal interrupted the call before any data arrived, so the same read is repeated.
            if (errno == EINTR)
                continue;
            if (outRead)
                *outRead = done;
            return Errno();
        }
        if (n == 0)
            break;
        done += static_cast<uint32_t>(n);
    }
    if (outRead)
        *outRead = done;
    return 0;
}

int32_t VqPRead(FileHandle file, void* buffer, uint32_t size, int64_t offset, uint32_t* outRead)
{
    uint32_t done = 0;
    auto* p = static_cast<char*>(buffer);
    while (done < size) {
        // The offset advances with the count: for 100 bytes at 1000, a first read of 60 is
        // followed by one for 40 at 1060.
        ssize_t n = ::pread(file, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (outRead)
                *outRead = done;
            return Errno();
        }
        if (n == 0)
            break;
        done += static_cast<uint32_t>(n);
    }
    if (outRead)
        *outRead = done;
    return done == size ? 0 : -EIO;
}

int32_t SetFilePointer64(FileHandle file, int64_t offset, int mode, int64_t* outPosition)
{
    // Any mode other than 1 or 2 counts from the start.
    int whence = mode == 1 ? SEEK_CUR : mode == 2 ? SEEK_END : SEEK_SET;
    off_t pos = ::lseek(file, static_cast<off_t>(offset), whence);
    if (pos < 0)
        return Errno();
    if (outPosition)
        *outPosition = pos;
    return 0;
}

} // namespace MediaUtils

/*
 * Keeps one regular file open and reads it at given offsets. Open checks the new descriptor before
 * it replaces the old one, so a failed call leaves the earlier file in use. ReadAt measures
 * requests against the size recorded then.
 */
#include "MXF/MXFFileSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MXF {

FileSource::~FileSource()
{
    if (mFd >= 0)
        ::close(mFd);
}

bool FileSource::Open(const std::string& path, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a regular file";
        ::close(fd);
        return false;
    }
    if (mFd >= 0)
        ::close(mFd);
    mFd = fd;
    mSize = static_cast<uint64_t>(st.st_size);
    return true;
}

bool FileSource::ReadAt(uint64_t offset, void* buffer, size_t size) const
{
    // Subtracting avoids an overflow of offset + size: in a 100-byte file, 8 bytes at 96 are
    // refused, since 8 > 4.
    if (mFd < 0 || offset > mSize || size > mSize - offset)
        return false;
    auto* p = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(mFd, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace MXF

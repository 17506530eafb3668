/*
 * Imitates a few Windows calls with standard C++ facilities. The drive functions answer from a
 * list that stays empty until SetDrivesForTesting fills it, with gDrivesMutex guarding each
 * access. CompletionPort is a first-in, first-out packet queue: Post adds a packet and wakes one
 * waiter, and GetQueued removes the oldest.
 */
#include "Platform/WinCompat.h"
#include <chrono>
#include <thread>

namespace win {

void Sleep(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

namespace {
std::mutex gDrivesMutex;
std::vector<std::pair<std::u16string, std::u16string>> gDrives;
} // namespace

void SetDrivesForTesting(std::vector<std::pair<std::u16string, std::u16string>> drives)
{
    std::lock_guard lock(gDrivesMutex);
    gDrives = std::move(drives);
}

uint32_t GetLogicalDriveStringsW(uint32_t bufferLength, char16_t* buffer)
{
    std::lock_guard lock(gDrivesMutex);
    std::u16string list;
    for (const auto& [drive, device] : gDrives) {
        list += drive;
        list += u'\\';
        list.push_back(u'\0');
    }
    if (list.empty())
        return 0;
    // One drive "C:" makes a list of 4 characters, "C:\" and its NUL, and needs a buffer of 5 for
    // the closing NUL. Too small a buffer yields 5, success yields 4, so a result above
    // bufferLength means nothing was written.
    if (!buffer || bufferLength < list.size() + 1)
        return static_cast<uint32_t>(list.size() + 1);
    list.copy(buffer, list.size());
    buffer[list.size()] = u'\0';
    return static_cast<uint32_t>(list.size());
}

uint32_t QueryDosDeviceW(const char16_t* deviceName, char16_t* targetPath, uint32_t maxChars)
{
    if (!deviceName || !targetPath)
        return 0;
    std::lock_guard lock(gDrivesMutex);
    for (const auto& [drive, device] : gDrives) {
        if (drive == deviceName) {
            // Two NULs follow the target, one ending the string and one ending the list, so a
            // 10-character target needs room for 12.
            if (maxChars < device.size() + 2)
                return 0;
            device.copy(targetPath, device.size());
            targetPath[device.size()] = u'\0';
            targetPath[device.size() + 1] = u'\0';
            return static_cast<uint32_t>(device.size() + 2);
        }
    }
    return 0;
}

bool CompletionPort::Associate(int file, uintptr_t key)
{
    if (file < 0)
        return false;
    std::lock_guard lock(mMutex);
    // The pair is only recorded; GetQueued delivers nothing but what Post has queued.
    mFiles.emplace_back(file, key);
    return true;
}

bool CompletionPort::Post(uint32_t bytes, uintptr_t key, void* overlapped)
{
    {
        std::lock_guard lock(mMutex);
        mPackets.push_back(Packet{bytes, key, overlapped});
    }
    mReady.notify_one();
    return true;
}

bool CompletionPort::GetQueued(Packet& out, uint32_t timeoutMilliseconds)
{
    std::unique_lock lock(mMutex);
    auto ready = [this] { return !mPackets.empty(); };
    // The infinite value needs its own branch, as a timed wait would treat it as about 49.7 days.
    if (timeoutMilliseconds == kInfinite)
        mReady.wait(lock, ready);
    else if (!mReady.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds), ready))
        return false;
    out = mPackets.front();
    mPackets.pop_front();
    return true;
}

} // namespace win

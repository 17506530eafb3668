// Stand-ins for the Windows calls the module makes: Sleep, the logical drives and their devices,
// and an I/O completion port.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace win {

inline constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Sleeps for the given milliseconds.
void Sleep(uint32_t milliseconds);

// The roots of the logical drives ("C:\" NUL "D:\" NUL NUL) into buffer; the number of characters
// written without the final NUL, or the length needed when bufferLength is too small, 0 when there
// are no drives (the usual case here).
uint32_t GetLogicalDriveStringsW(uint32_t bufferLength, char16_t* buffer);
// The device targets of a device name such as "C:" (each NUL-terminated, then one more NUL); the
// number of characters stored, 0 when the name is unknown or the buffer too small.
uint32_t QueryDosDeviceW(const char16_t* deviceName, char16_t* targetPath, uint32_t maxChars);
// Test hook: the drives of the machine, as (drive letter and colon, device target) pairs.
void SetDrivesForTesting(std::vector<std::pair<std::u16string, std::u16string>> drives);

// An I/O completion port: a queue of completion packets that threads wait on.
class CompletionPort {
public:
    struct Packet {
        uint32_t bytes = 0;
        uintptr_t key = 0;
        void* overlapped = nullptr;
    };
    explicit CompletionPort(uint32_t concurrency = 1) : mConcurrency(concurrency) {}
    // Binds a file to the port under a key (no read is ever queued through it here).
    bool Associate(int file, uintptr_t key);
    bool Post(uint32_t bytes, uintptr_t key, void* overlapped);
    // Waits up to timeoutMilliseconds (kInfinite: no limit) for a packet; false on time-out.
    bool GetQueued(Packet& out, uint32_t timeoutMilliseconds);
    uint32_t Concurrency() const { return mConcurrency; }

private:
    uint32_t mConcurrency;
    std::mutex mMutex;
    std::condition_variable mReady;
    std::deque<Packet> mPackets;
    std::vector<std::pair<int, uintptr_t>> mFiles;
};

} // namespace win

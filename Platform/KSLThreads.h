// Threads of the foundation library: the main-thread test, critical sections, the shared
// threaded work queue.
#pragma once
#include "Platform/KSLUnknown.h"
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace KSL {

class ThreadManager {
public:
    // True on the host's user-interface thread.
    static bool CurrentThreadIsMainThread();
    // The host records its user-interface thread (by default the thread that loaded the library).
    static void SetMainThread();
};

class CriticalSection {
public:
    void Enter() { mMutex.lock(); }
    void Leave() { mMutex.unlock(); }

private:
    std::recursive_mutex mMutex;
};

class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CriticalSection& cs) : mCs(cs) { mCs.Enter(); }
    ~CriticalSectionLock() { mCs.Leave(); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CriticalSection& mCs;
};

// {793307D6-FE55-4055-B134-3AAFB14D0A74}
inline constexpr InterfaceID IID_IThreadedQueueRequest{
    0x793307D6, 0xFE55, 0x4055, {0xB1, 0x34, 0x3A, 0xAF, 0xB1, 0x4D, 0x0A, 0x74}};

// A unit of work for the queue; Run is called once on a worker thread.
class IThreadedQueueRequest : public KSLUnknown {
public:
    virtual void Run() = 0;
};

// A counted queue with one worker thread.
class ThreadedWorkQueue {
public:
    uint32_t AddRef();
    uint32_t Release();

    // Keeps a reference to the request until its Run has returned; true when queued.
    bool QueueRequest(IThreadedQueueRequest* request);
    // Blocks until no request is queued or running (for the host's shutdown and for tests).
    void WaitUntilIdle();

private:
    friend class SharedThreadedWorkQueue;
    ThreadedWorkQueue();
    ~ThreadedWorkQueue();
    void Worker();

    std::atomic<uint32_t> mRefs{1};
    std::mutex mMutex;
    std::condition_variable mWake;
    std::condition_variable mIdle;
    std::deque<IThreadedQueueRequest*> mRequests;
    bool mRunning = false;
    bool mStop = false;
    std::thread mThread;
};

class SharedThreadedWorkQueue {
public:
    static SharedThreadedWorkQueue* Instance();
    // The queue of the priority, created on first use; null while refused for testing.
    RefPtr<ThreadedWorkQueue> RetrieveOrCreate(int priority);
    // Stops and joins every worker thread (the host calls it before it exits).
    void Shutdown();

    // Test hooks. Refuse: RetrieveOrCreate gives null. Reject: QueueRequest returns false.
    // Hold: queued requests wait until the hold is lifted.
    static void SetRefuseForTesting(bool refuse);
    static void SetRejectForTesting(bool reject);
    static void SetHoldForTesting(bool hold);
    static bool IsRejecting();
    static bool IsHolding();

private:
    SharedThreadedWorkQueue() = default;
    ~SharedThreadedWorkQueue();
    std::mutex mMutex;
    std::vector<std::pair<int, ThreadedWorkQueue*>> mQueues;
};

} // namespace KSL

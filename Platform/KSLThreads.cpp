/*
 * Runs queued requests on worker threads, one thread and one queue for each priority.
 * SharedThreadedWorkQueue creates the queues on demand and keeps a reference to each until
 * Shutdown, which drains them before letting go. Within a queue, mMutex guards the request list
 * and the running and stop flags; mWake rouses the worker and mIdle rouses those waiting for it to
 * finish. The testing switches are process-wide and affect every queue.
 */
#include "Platform/KSLThreads.h"
#include <algorithm>

namespace KSL {

namespace {
std::atomic<std::thread::id> gMainThread{std::this_thread::get_id()};
std::atomic<bool> gRefuse{false};
std::atomic<bool> gReject{false};
std::atomic<bool> gHold{false};
std::mutex gHoldMutex;
std::condition_variable gHoldChanged;
} // namespace

bool ThreadManager::CurrentThreadIsMainThread()
{
    return gMainThread.load() == std::this_thread::get_id();
}

void ThreadManager::SetMainThread()
{
    gMainThread.store(std::this_thread::get_id());
}

// The thread starts inside the constructor, which works because mThread is declared last: the
// mutex, conditions and flags that Worker uses already exist.
ThreadedWorkQueue::ThreadedWorkQueue() : mThread([this] { Worker(); }) {}

ThreadedWorkQueue::~ThreadedWorkQueue()
{
    {
        std::lock_guard lock(mMutex);
        mStop = true;
    }
    mWake.notify_all();
    if (mThread.joinable()) {
        if (mThread.get_id() == std::this_thread::get_id())
            mThread.detach(); // the last reference went with a request's own release
        else
            mThread.join();
    }
    // Requests the worker never took still carry the reference from QueueRequest; they are
    // released without being run.
    for (auto* r : mRequests)
        r->Release();
}

uint32_t ThreadedWorkQueue::AddRef()
{
    return mRefs.fetch_add(1) + 1;
}

uint32_t ThreadedWorkQueue::Release()
{
    uint32_t before = mRefs.fetch_sub(1);
    if (before == 1)
        delete this;
    return before - 1;
}

bool ThreadedWorkQueue::QueueRequest(IThreadedQueueRequest* request)
{
    if (!request || SharedThreadedWorkQueue::IsRejecting())
        return false;
    // The reference must be taken before the push, since the worker may run and release the
    // request as soon as the mutex is free.
    request->AddRef();
    {
        std::lock_guard lock(mMutex);
        mRequests.push_back(request);
    }
    mWake.notify_one();
    return true;
}

void ThreadedWorkQueue::WaitUntilIdle()
{
    std::unique_lock lock(mMutex);
    // An empty list is not enough, because the worker removes a request before running it.
    mIdle.wait(lock, [this] { return mRequests.empty() && !mRunning; });
}

void ThreadedWorkQueue::Worker()
{
    for (;;) {
        IThreadedQueueRequest* request = nullptr;
        {
            std::unique_lock lock(mMutex);
            mWake.wait(lock, [this] { return mStop || !mRequests.empty(); });
            // Stop is tested before the list, so requests still queued at destruction are not
            // started.
            if (mStop)
                return;
            request = mRequests.front();
            mRequests.pop_front();
            mRunning = true;
        }
        {
            std::unique_lock hold(gHoldMutex);
            // The hold applies after the request was taken and mRunning set, so WaitUntilIdle
            // keeps blocking while a hold is on.
            gHoldChanged.wait(hold, [] { return !gHold.load(); });
        }
        request->Run();
        request->Release();
        {
            std::lock_guard lock(mMutex);
            mRunning = false;
        }
        mIdle.notify_all();
    }
}

SharedThreadedWorkQueue* SharedThreadedWorkQueue::Instance()
{
    static SharedThreadedWorkQueue instance;
    return &instance;
}

SharedThreadedWorkQueue::~SharedThreadedWorkQueue()
{
    Shutdown();
}

RefPtr<ThreadedWorkQueue> SharedThreadedWorkQueue::RetrieveOrCreate(int priority)
{
    if (gRefuse.load())
        return {};
    std::lock_guard lock(mMutex);
    for (auto& [p, q] : mQueues) {
        if (p == priority)
            return RefPtr<ThreadedWorkQueue>(q);
    }
    auto* q = new ThreadedWorkQueue(); // the list keeps the creating reference
    mQueues.emplace_back(priority, q);
    return RefPtr<ThreadedWorkQueue>(q);
}

void SharedThreadedWorkQueue::Shutdown()
{
    std::vector<std::pair<int, ThreadedWorkQueue*>> queues;
    {
        std::lock_guard lock(mMutex);
        // Taking the list out under the lock lets the waiting below happen without it; a running
        // request that calls RetrieveOrCreate would otherwise deadlock against Shutdown.
        queues.swap(mQueues);
    }
    // A held worker never becomes idle, so the hold has to be lifted before the waits.
    SetHoldForTesting(false);
    for (auto& [p, q] : queues) {
        q->WaitUntilIdle();
        q->Release();
    }
}

void SharedThreadedWorkQueue::SetRefuseForTesting(bool refuse)
{
    gRefuse.store(refuse);
}

void SharedThreadedWorkQueue::SetRejectForTesting(bool reject)
{
    gReject.store(reject);
}

void SharedThreadedWorkQueue::SetHoldForTesting(bool hold)
{
    {
        std::lock_guard lock(gHoldMutex);
        // Storing under the mutex the worker waits with prevents a lost wake-up between its test
        // of gHold and its sleep.
        gHold.store(hold);
    }
    gHoldChanged.notify_all();
}

bool SharedThreadedWorkQueue::IsRejecting()
{
    return gReject.load();
}

bool SharedThreadedWorkQueue::IsHolding()
{
    return gHold.load();
}

} // namespace KSL

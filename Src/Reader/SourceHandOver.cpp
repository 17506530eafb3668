/*
 * Moves source lists from the pushing thread to a hook on a helper thread through a bounded queue.
 * mMutex guards the queue, the closed flag, the waiting flags and the stored error, while the hook
 * itself runs unlocked. An error the hook throws on the helper is kept and rethrown by a later
 * Push or by Finish.
 */
#include "Reader/SourceHandOver.h"

#include <system_error>
#include <utility>

#include "Model/AAFSource.h"

namespace AAF {

// A capacity of 0 becomes 1, since Push would otherwise wait for room forever.
SourceHandOver::SourceHandOver(Hook hook, size_t capacity) : mHook(std::move(hook)), mCapacity(capacity ? capacity : 1)
{
    try {
        mHelper = std::thread([this] { Serve(); });
    } catch (const std::system_error&) {
        // No thread to be had: the hook is called in Push.
    }
}

SourceHandOver::~SourceHandOver() { Stop(); }

void SourceHandOver::Delete(const std::vector<Source*>& sources)
{
    for (Source* s : sources)
        delete s;
}

void SourceHandOver::Push(std::vector<Source*> sources)
{
    if (!mHelper.joinable()) {
        mHook(sources);
        return;
    }
    std::unique_lock lock(mMutex);
    while (!mError && mQueue.size() >= mCapacity) {
        mPusherWaits = true;
        mRoom.wait(lock);
        mPusherWaits = false;
    }
    if (mError)
        std::rethrow_exception(mError);
    mQueue.push_back(std::move(sources));
    if (mHelperWaits)
        mQueued.notify_one();
}

void SourceHandOver::Finish()
{
    Stop();
    // Stop has joined the helper, so mError is read without the lock.
    if (mError)
        std::rethrow_exception(mError);
}

void SourceHandOver::Stop()
{
    if (!mHelper.joinable())
        return;
    {
        std::lock_guard lock(mMutex);
        mClosed = true;
        mQueued.notify_one();
    }
    mHelper.join();
}

void SourceHandOver::Serve()
{
    std::deque<std::vector<Source*>> taken;
    std::unique_lock lock(mMutex);
    for (;;) {
        while (mQueue.empty() && !mClosed) {
            mHelperWaits = true;
            mQueued.wait(lock);
            mHelperWaits = false;
        }
        // Closing discards nothing: the helper leaves only once the queue is empty too.
        if (mQueue.empty())
            return;
        // Taking the whole queue frees its room, so up to mCapacity further lists can queue while
        // this batch is in work.
        taken.swap(mQueue);
        const bool failed = static_cast<bool>(mError);
        if (mPusherWaits)
            mRoom.notify_one();
        lock.unlock();
        std::exception_ptr error;
        for (auto& sources : taken) {
            if (failed || error) {
                Delete(sources);
                continue;
            }
            try {
                mHook(sources);
            } catch (...) {
                error = std::current_exception();
            }
        }
        taken.clear();
        lock.lock();
        if (error && !mError) {
            mError = error;
            if (mPusherWaits)
                mRoom.notify_one();
        }
    }
}

} // namespace AAF

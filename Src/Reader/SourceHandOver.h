// The master-mob pass's hand-over of source lists to a hook on a helper thread: the pass reads
// the next master mobs while the hook works on the earlier ones. The hook sees the lists one at a
// time, in the order in which they were pushed.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace AAF {

class Source;

class SourceHandOver {
public:
    using Hook = std::function<void(const std::vector<Source*>&)>;
    // At most capacity lists wait at a time; Push waits for room beyond that. Without a helper
    // thread (none can be started) every Push calls the hook at once.
    explicit SourceHandOver(Hook hook, size_t capacity = 256);
    // Hands over what is queued and stops the helper (an error of the hook is dropped here).
    ~SourceHandOver();
    SourceHandOver(const SourceHandOver&) = delete;
    SourceHandOver& operator=(const SourceHandOver&) = delete;

    // Queues one list for the hook; ownership of its sources passes with it. Throws what the hook
    // threw for an earlier list (this list then stays the caller's); the lists queued after that
    // one never reach the hook and are deleted.
    void Push(std::vector<Source*> sources);
    // Returns once every list pushed went to the hook; throws what the hook threw.
    void Finish();

private:
    void Serve();
    void Stop();
    static void Delete(const std::vector<Source*>& sources);

    Hook mHook;
    const size_t mCapacity;
    std::mutex mMutex;
    std::condition_variable mQueued; // the helper waits for lists or the end
    std::condition_variable mRoom;   // Push and Finish wait for the helper
    std::deque<std::vector<Source*>> mQueue;
    bool mClosed = false;
    bool mHelperWaits = false;
    bool mPusherWaits = false;
    std::exception_ptr mError;
    std::thread mHelper;
};

} // namespace AAF

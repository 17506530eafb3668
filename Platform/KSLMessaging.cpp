/*
 * Passes messages from any thread to listeners on the user-interface thread. A post clones the
 * message into one process-wide queue; ServeMessages takes entries out in order and calls the
 * listeners of their station. One mutex guards the queue, the listener table and the wake flag,
 * and it is released while handlers run. Listeners are held as plain pointers and not owned, so
 * they must be removed before they are destroyed.
 */
#include "Platform/KSLMessaging.h"
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace KSL {

// Multiplication wraps at 32 bits, so "a" gives 0xE40C292C. A null or empty name gives the
// starting value, and a hash of 0 is changed to 1, so 0 is never a message type.
uint32_t HashMessageTypeNameToMessageID(const char* typeName)
{
    uint32_t h = 2166136261u;
    for (const char* p = typeName; p && *p; ++p) {
        h ^= static_cast<unsigned char>(*p);
        h *= 16777619u;
    }
    return h ? h : 1;
}

uint32_t OperationCompleteMessage::Type()
{
    static const uint32_t type = HashMessageTypeNameToMessageID("KSL::OperationCompleteMessage");
    return type;
}

uint32_t UpdateOperationProgressMessage::Type()
{
    static const uint32_t type = HashMessageTypeNameToMessageID("KSL::UpdateOperationProgressMessage");
    return type;
}

namespace {

struct Queued {
    ImmutableString station;
    std::unique_ptr<Message> message;
};

struct Hub {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Queued> queue;
    std::map<ImmutableString, std::vector<Listener*>> listeners;
    std::atomic<uint64_t> nextStation{1};
    // Remembers a Wake that comes while nobody is waiting; the next ServeMessages then returns
    // without waiting.
    bool woken = false;
};

Hub& TheHub()
{
    static Hub* hub = new Hub; // lives to the end of the process: workers may post late
    return *hub;
}

} // namespace

ImmutableString StationRegistry::RegisterUniqueStation()
{
    uint64_t n = TheHub().nextStation.fetch_add(1);
    return MakeString("station-" + std::to_string(n));
}

// Purges the queue as well as the listeners. A message already taken out for delivery is stopped
// by the attachment check in ServeMessages before it reaches a further listener.
void StationRegistry::DisposeStation(const ImmutableString& station)
{
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    hub.listeners.erase(station);
    for (auto it = hub.queue.begin(); it != hub.queue.end();) {
        if (it->station == station)
            it = hub.queue.erase(it);
        else
            ++it;
    }
}

void StationUtils::AddListener(const ImmutableString& station, Listener* listener)
{
    if (!listener)
        return;
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    // Adding the same listener twice makes it receive each message twice; RemoveListener takes out
    // both entries.
    hub.listeners[station].push_back(listener);
}

void StationUtils::RemoveListener(const ImmutableString& station, Listener* listener)
{
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    auto it = hub.listeners.find(station);
    if (it == hub.listeners.end())
        return;
    std::erase(it->second, listener);
    // Dropping the empty entry keeps the rule PostMessageToUIThread relies on: a station found in
    // the table has at least one listener.
    if (it->second.empty())
        hub.listeners.erase(it);
}

void StationUtils::PostMessageToUIThread(const ImmutableString& station, const Message& message, bool)
{
    Hub& hub = TheHub();
    {
        std::lock_guard lock(hub.mutex);
        // Nobody listens: nothing would handle it, so it is not kept.
        if (hub.listeners.find(station) == hub.listeners.end())
            return;
        // Clone runs under the hub's mutex, so an implementation must not call back into the
        // messaging functions.
        std::unique_ptr<Message> copy(message.Clone());
        if (!copy)
            return;
        hub.queue.push_back(Queued{station, std::move(copy)});
    }
    hub.wake.notify_all();
}

int UIMessageQueue::ServeMessages(int waitMilliseconds)
{
    Hub& hub = TheHub();
    int delivered = 0;
    std::unique_lock lock(hub.mutex);
    if (hub.queue.empty() && waitMilliseconds > 0 && !hub.woken)
        hub.wake.wait_for(lock, std::chrono::milliseconds(waitMilliseconds),
                          [&] { return !hub.queue.empty() || hub.woken; });
    hub.woken = false;
    // Deliver what is queued now; messages posted by the handlers wait for the next call.
    size_t count = hub.queue.size();
    // The queue may shrink while the lock is released, for instance when a handler disposes a
    // station, so the count alone is not enough.
    while (count-- > 0 && !hub.queue.empty()) {
        Queued q = std::move(hub.queue.front());
        hub.queue.pop_front();
        std::vector<Listener*> targets;
        // A copy of the list lets handlers add or remove listeners without disturbing the loop
        // below.
        if (auto it = hub.listeners.find(q.station); it != hub.listeners.end())
            targets = it->second;
        // Handlers may post, attach or detach, which takes this mutex; calling them with it held
        // would deadlock.
        lock.unlock();
        for (Listener* l : targets) {
            // A handler may detach a later listener of the same station.
            bool attached = false;
            {
                std::lock_guard check(hub.mutex);
                auto it = hub.listeners.find(q.station);
                attached = it != hub.listeners.end() &&
                           std::find(it->second.begin(), it->second.end(), l) != it->second.end();
            }
            if (attached)
                l->ListenerMessageDispatch(*q.message);
        }
        // Counts messages, not calls: one whose listeners have all gone still adds 1.
        ++delivered;
        q.message.reset();
        lock.lock();
    }
    return delivered;
}

size_t UIMessageQueue::PendingCount()
{
    Hub& hub = TheHub();
    std::lock_guard lock(hub.mutex);
    return hub.queue.size();
}

void UIMessageQueue::Wake()
{
    Hub& hub = TheHub();
    {
        std::lock_guard lock(hub.mutex);
        // Set under the mutex so that it cannot fall between a waiter's check of the flag and its
        // going to sleep, where the notification would be lost.
        hub.woken = true;
    }
    hub.wake.notify_all();
}

} // namespace KSL

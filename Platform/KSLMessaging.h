// Messaging library: stations, listeners, messages posted to the user-interface thread.
#pragma once
#include "Platform/KSLString.h"
#include <cstdint>

namespace KSL {

// 32-bit message type of a message class, from its type name (FNV-1a).
uint32_t HashMessageTypeNameToMessageID(const char* typeName);

class Message {
public:
    explicit Message(uint32_t type) : mType(type) {}
    virtual ~Message() = default;
    uint32_t GetType() const { return mType; }
    // A copy that the host owns and frees after delivery.
    virtual Message* Clone() const = 0;

private:
    uint32_t mType;
};

class Listener {
public:
    virtual ~Listener() = default;
    // The host calls this for every message of a station the listener is attached to.
    virtual void ListenerMessageDispatch(const Message& message) { HandleMessage(message); }
    virtual void HandleMessage(const Message& message) = 0;
};

class StationRegistry {
public:
    // A new station identifier, unique in the process.
    static ImmutableString RegisterUniqueStation();
    // Ends the station: its listeners are detached and messages still queued for it are dropped.
    static void DisposeStation(const ImmutableString& station);
};

class StationUtils {
public:
    static void AddListener(const ImmutableString& station, Listener* listener);
    static void RemoveListener(const ImmutableString& station, Listener* listener);
    // Queues a clone of message for delivery on the user-interface thread; returns at once.
    // A message for a station without listeners is dropped.
    static void PostMessageToUIThread(const ImmutableString& station, const Message& message, bool urgent);
};

// The host's side of the user-interface message queue.
class UIMessageQueue {
public:
    // Delivers the queued messages in order, waiting up to waitMilliseconds for the first one
    // when none is queued; returns how many were delivered. User-interface thread only.
    static int ServeMessages(int waitMilliseconds);
    // Messages queued and not yet delivered.
    static size_t PendingCount();
    // Wakes a ServeMessages that is waiting (from any thread, a signal handler excepted).
    static void Wake();
};

// Posted by a batch operation when its work has ended.
class OperationCompleteMessage : public Message {
public:
    static uint32_t Type();
    OperationCompleteMessage() : Message(Type()) {}
    Message* Clone() const override { return new OperationCompleteMessage(*this); }
};

// Posted by a batch operation with its progress, a fraction of the whole.
class UpdateOperationProgressMessage : public Message {
public:
    static uint32_t Type();
    explicit UpdateOperationProgressMessage(float progress) : Message(Type()), mProgress(progress) {}
    float GetProgress() const { return mProgress; }
    Message* Clone() const override { return new UpdateOperationProgressMessage(*this); }

private:
    float mProgress;
};

} // namespace KSL

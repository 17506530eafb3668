// Counted host interfaces: KSL::KSLUnknown, interface ids and a reference-holding pointer.
#pragma once
#include <cstdint>
#include <utility>

namespace KSL {

// A 128-bit interface identifier in the usual GUID layout.
struct InterfaceID {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
    friend constexpr bool operator==(const InterfaceID&, const InterfaceID&) = default;
};

inline constexpr int32_t kResult_OK = 0;
inline constexpr int32_t kResult_NoInterface = static_cast<int32_t>(0xA00A0001u);

// {4F9CB3F7-C5DF-4F33-B5A5-784CDF9C3FB9}
inline constexpr InterfaceID IID_KSLUnknown{
    0x4F9CB3F7, 0xC5DF, 0x4F33, {0xB5, 0xA5, 0x78, 0x4C, 0xDF, 0x9C, 0x3F, 0xB9}};

// Base of every object handed between the host and the module. Slot order: AddRef, Release,
// destructor, QueryInterface. Only Release deletes.
class KSLUnknown {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~KSLUnknown() = default;

public:
    // On success stores the object (counted) in *out and returns 0; otherwise stores null and
    // returns kResult_NoInterface.
    virtual int32_t QueryInterface(const InterfaceID& iid, void** out) = 0;
};

// Holds one reference of any type with AddRef and Release.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(std::nullptr_t) {}
    // Takes a new reference of p.
    explicit RefPtr(T* p) : mPtr(p) { if (mPtr) mPtr->AddRef(); }
    RefPtr(const RefPtr& o) : mPtr(o.mPtr) { if (mPtr) mPtr->AddRef(); }
    RefPtr(RefPtr&& o) noexcept : mPtr(std::exchange(o.mPtr, nullptr)) {}
    ~RefPtr() { Reset(); }
    RefPtr& operator=(RefPtr o) noexcept { std::swap(mPtr, o.mPtr); return *this; }

    // Wraps a reference the caller already owns.
    static RefPtr Adopt(T* p) { RefPtr r; r.mPtr = p; return r; }
    // Hands the reference out to the caller.
    T* Detach() { return std::exchange(mPtr, nullptr); }
    void Reset() { if (T* p = std::exchange(mPtr, nullptr)) p->Release(); }

    T* Get() const { return mPtr; }
    T* operator->() const { return mPtr; }
    T& operator*() const { return *mPtr; }
    explicit operator bool() const { return mPtr != nullptr; }
    friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.mPtr == b.mPtr; }

private:
    T* mPtr = nullptr;
};

// Queries obj for the interface T whose id is iid; null when obj is null or lacks it.
template <class T>
RefPtr<T> QueryAs(KSLUnknown* obj, const InterfaceID& iid)
{
    void* out = nullptr;
    if (!obj || obj->QueryInterface(iid, &out) != kResult_OK || !out)
        return {};
    return RefPtr<T>::Adopt(static_cast<T*>(out));
}

} // namespace KSL

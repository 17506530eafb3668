// Reference-counted base of every interface, and the smart pointer that holds one.
#pragma once
#include <atomic>
#include <utility>
#include "AAFStore/AAFIds.h"
#include "AAFStore/SmallPool.h"

namespace aafstore {

// Base of every interface. The count starts at 1 with the creator's reference: an object handed
// out through an out parameter (IAAFFoo** ppFoo) carries one reference for the caller.
class IUnknown {
public:
    static constexpr const aafIID_t& kIID = IID_IUnknown;
    AAFSTORE_POOLED
    IUnknown(const IUnknown&) = delete;
    IUnknown& operator=(const IUnknown&) = delete;

    // The type test: succeeds when the object's class (in its file's class hierarchy) is the
    // interface's class or derives from it; *ppv gets a new reference. E_NOINTERFACE otherwise.
    AAFRESULT QueryInterface(const aafIID_t& iid, void** ppv);
    aafUInt32 AddRef() { return ++mRefs; }
    aafUInt32 Release() {
        aafUInt32 n = --mRefs;
        if (n == 0) delete this;
        return n;
    }

    template <class T> AAFRESULT QueryInterface(T** pp) {
        return QueryInterface(T::kIID, reinterpret_cast<void**>(pp));
    }

protected:
    IUnknown() = default;
    virtual ~IUnknown() = default;
    // Returns this object as the interface of iid, or null; no reference is added.
    virtual void* CastTo(const aafIID_t& iid);

private:
    std::atomic<aafUInt32> mRefs{1};
};

// Holds one reference. `&ptr` releases what it held and gives the T** for an out parameter,
// as with the SDK's smart pointer.
template <class T> class Ptr {
public:
    Ptr() = default;
    Ptr(std::nullptr_t) {}
    explicit Ptr(T* p, bool addRef = true) : mP(p) { if (mP && addRef) mP->AddRef(); }
    Ptr(const Ptr& o) : mP(o.mP) { if (mP) mP->AddRef(); }
    Ptr(Ptr&& o) noexcept : mP(std::exchange(o.mP, nullptr)) {}
    template <class U> Ptr(const Ptr<U>& o) : mP(o.get()) { if (mP) mP->AddRef(); }
    ~Ptr() { reset(); }
    Ptr& operator=(const Ptr& o) { Ptr(o).swap(*this); return *this; }
    Ptr& operator=(Ptr&& o) noexcept { Ptr(std::move(o)).swap(*this); return *this; }
    Ptr& operator=(std::nullptr_t) { reset(); return *this; }

    // Takes over a reference the caller already owns.
    static Ptr Adopt(T* p) { return Ptr(p, false); }
    T* get() const { return mP; }
    T* operator->() const { return mP; }
    T& operator*() const { return *mP; }
    explicit operator bool() const { return mP != nullptr; }
    T** operator&() { reset(); return &mP; }
    T** out() { reset(); return &mP; }
    void** outv() { reset(); return reinterpret_cast<void**>(&mP); }
    void reset() { if (mP) std::exchange(mP, nullptr)->Release(); }
    T* detach() { return std::exchange(mP, nullptr); }
    void swap(Ptr& o) noexcept { std::swap(mP, o.mP); }

    // The type test into another interface; an empty pointer when it fails.
    template <class U> Ptr<U> As() const {
        Ptr<U> r;
        if (mP) (void)mP->QueryInterface(U::kIID, r.outv());
        return r;
    }
    template <class U> AAFRESULT QueryInterface(Ptr<U>& to) const {
        if (!mP) return AAFRESULT_NULL_PARAM;
        return mP->QueryInterface(U::kIID, to.outv());
    }
    friend bool operator==(const Ptr& a, const Ptr& b) { return a.mP == b.mP; }

private:
    T* mP = nullptr;
};

// Hands out a new reference through an out parameter.
template <class T, class U> AAFRESULT GiveOut(const Ptr<U>& p, T** pp) {
    if (!pp) return AAFRESULT_NULL_PARAM;
    *pp = p.get();
    if (*pp) (*pp)->AddRef();
    return *pp ? AAFRESULT_SUCCESS : AAFRESULT_OBJECT_NOT_FOUND;
}

} // namespace aafstore

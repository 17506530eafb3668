// Private helpers of the reader's steps: the error convention (a failing result is thrown as
// its 32-bit value), type tests, texts and id conversions between the layer and the model.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "AAFStore/AAF.h"
#include "Model/AAFTypes.h"
#include "Platform/kvoString.h"

namespace AAF::detail {

using aafstore::Ptr;
using kvocore::UTF16String;

// Throws a failing result as its 32-bit value.
inline void Check(aafstore::AAFRESULT hr)
{
    if (hr < 0)
        throw static_cast<int32_t>(hr);
}

// A required interface that is missing: the second kind of error, a text, that no reader step
// catches.
[[noreturn]] inline void MissingInterface(const char* what)
{
    throw std::runtime_error(std::string("A NULL interface pointer has been dereferenced: ") + what);
}

template <class T> T* Required(const Ptr<T>& p, const char* what)
{
    if (!p)
        MissingInterface(what);
    return p.get();
}

// The type test: an empty pointer when the object is not of that interface.
template <class T, class U> Ptr<T> As(U* object)
{
    Ptr<T> r;
    if (object)
        (void)object->QueryInterface(T::kIID, r.outv());
    return r;
}
template <class T, class U> Ptr<T> As(const Ptr<U>& object) { return As<T>(object.get()); }

// The query where the interface is needed: a failure is thrown.
template <class T, class U> Ptr<T> Query(U* object)
{
    if (!object)
        throw static_cast<int32_t>(aafstore::AAFRESULT_NULL_PARAM);
    Ptr<T> r;
    Check(object->QueryInterface(T::kIID, r.outv()));
    if (!r)
        MissingInterface("query");
    return r;
}
template <class T, class U> Ptr<T> Query(const Ptr<U>& object) { return Query<T>(object.get()); }

inline MobID ToModel(const aafstore::aafMobID_t& id)
{
    MobID m;
    static_assert(sizeof(m) == sizeof(id));
    std::memcpy(static_cast<void*>(&m), &id, sizeof(m));
    return m;
}
inline aafstore::aafMobID_t ToLayer(const MobID& id)
{
    aafstore::aafMobID_t m;
    std::memcpy(static_cast<void*>(&m), &id, sizeof(m));
    return m;
}
inline AUID ToModel(const aafstore::aafUID_t& id)
{
    AUID a;
    static_assert(sizeof(a) == sizeof(id));
    std::memcpy(static_cast<void*>(&a), &id, sizeof(a));
    return a;
}
// A segment handed out with its reference, as a counted pointer.
inline Ptr<aafstore::IAAFSegment> AdoptSegment(Ptr<aafstore::IAAFSegment> p) { return p; }
inline Ptr<aafstore::IAAFSegment> AdoptSegment(aafstore::IAAFSegment* p) { return Ptr<aafstore::IAAFSegment>::Adopt(p); }

inline Rational ToModel(const aafstore::aafRational_t& r) { return Rational{r.numerator, r.denominator}; }

// Reads a text through its byte length (with the NUL) and its getter; an empty length leaves
// the text empty. The getter's failure is thrown.
template <class LenFn, class GetFn> UTF16String ReadText(LenFn len, GetFn get)
{
    aafstore::aafUInt32 bytes = 0;
    Check(len(&bytes));
    if (bytes == 0)
        return {};
    std::vector<char16_t> buf(bytes / 2 + 1, u'\0');
    Check(get(buf.data(), static_cast<aafstore::aafUInt32>(buf.size() * 2)));
    buf.back() = u'\0';
    return UTF16String(buf.data());
}

// A component's length; a component that stores none (an empty sequence, as some editors write
// it) has length 0. Other failures are thrown.
template <class C> aafstore::aafLength_t ComponentLength(C* component)
{
    aafstore::aafLength_t length = 0;
    aafstore::AAFRESULT r = component->GetLength(&length);
    if (r == aafstore::AAFRESULT_PROP_NOT_PRESENT)
        return 0;
    Check(r);
    return length;
}

// The owner of a scope-stack entry: the object interface of a mob or a nested scope, holding one
// reference until the entry is popped.
template <class U> std::shared_ptr<aafstore::IAAFObject> ScopeOwner(U* scope)
{
    Ptr<aafstore::IAAFObject> object = Query<aafstore::IAAFObject>(scope);
    return std::shared_ptr<aafstore::IAAFObject>(object.detach(), [](aafstore::IAAFObject* o) {
        if (o)
            o->Release();
    });
}

// The segment at index of a scope: a mob's slot, or a nested scope's segment; none when the
// owner is neither or a call fails.
inline Ptr<aafstore::IAAFSegment> SegmentOfScope(aafstore::IAAFObject* owner, uint32_t index)
{
    using namespace aafstore;
    Ptr<IAAFSegment> segment;
    if (!owner)
        return segment;
    if (Ptr<IAAFMob> mob = As<IAAFMob>(owner)) {
        Ptr<IAAFMobSlot> slot;
        if (mob->GetSlotAt(index, &slot) >= 0 && slot)
            (void)slot->GetSegment(&segment);
    } else if (Ptr<IAAFNestedScope> scope = As<IAAFNestedScope>(owner)) {
        (void)scope->GetSegmentAt(index, &segment);
    }
    return segment;
}

// The header's mobs of one kind; a failing result is thrown.
inline Ptr<aafstore::IEnumAAFMobs> MobsOfKind(aafstore::IAAFHeader* header, aafstore::aafMobKind_t kind)
{
    Ptr<aafstore::IEnumAAFMobs> mobs;
    aafstore::aafSearchCrit_t crit;
    crit.searchTag = aafstore::kAAFByMobKind;
    crit.tags.mobKind = kind;
    Check(header->GetMobs(&crit, &mobs));
    Required(mobs, "mob enumerator");
    return mobs;
}

} // namespace AAF::detail

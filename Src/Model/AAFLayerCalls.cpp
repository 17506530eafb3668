// The model's calls into the AAF layer: pulldown positions and scope look-ups.
#include <cstdint>

#include "Model/ScopeStack.h"
#include "Model/TimeConversion.h"

using aafstore::Ptr;

namespace {

// Turns a negative result into a thrown int32_t, the type AAFBase::RegisterSDKPlugins also
// catches; zero and positive results pass.
void Check(aafstore::AAFRESULT result)
{
    if (result < 0)
        throw static_cast<int32_t>(result);
}

// The scope's object interface as a stack owner: one reference, released by the
// owner's deleter.
template <class From>
std::shared_ptr<aafstore::IAAFObject> ObjectOf(From* scope)
{
    if (!scope)
        throw static_cast<int32_t>(aafstore::AAFRESULT_NULL_PARAM);
    aafstore::IAAFObject* object = nullptr;
    Check(scope->QueryInterface(aafstore::IAAFObject::kIID, reinterpret_cast<void**>(&object)));
    if (!object)
        throw static_cast<int32_t>(aafstore::AAFRESULT_NULL_PARAM);
    // QueryInterface already added the reference, so the pointer takes it over without another
    // AddRef, and the deleter gives it back once.
    return std::shared_ptr<aafstore::IAAFObject>(object, [](aafstore::IAAFObject* o) { o->Release(); });
}

} // namespace

// Without a pulldown the position comes back unchanged; a failed read of kind or direction throws
// before anything is converted.
int64_t ApplyPulldown(int64_t position, aafstore::IAAFPulldown* pulldown)
{
    if (!pulldown)
        return position;
    aafstore::aafPulldownKind_t kind;
    Check(pulldown->GetPulldownKind(&kind));
    aafstore::aafPulldownDir_t direction;
    Check(pulldown->GetPulldownDirection(&direction));
    return ConvertPulldownPosition(position, static_cast<int32_t>(kind), static_cast<int32_t>(direction));
}

// Tries the owner as a mob first, then as a nested scope. Failed look-ups give an empty pointer
// here instead of a throw, as does an owner that is neither.
Ptr<aafstore::IAAFSegment> ScopeStack::SegmentAt(aafstore::IAAFObject* owner, uint32_t index)
{
    if (!owner)
        return {};
    Ptr<aafstore::IAAFMob> mob;
    if (owner->QueryInterface(aafstore::IAAFMob::kIID, mob.outv()) >= 0 && mob) {
        Ptr<aafstore::IAAFMobSlot> slot;
        // The index is a position in the mob's slot list, not a slot ID.
        if (mob->GetSlotAt(index, slot.out()) < 0 || !slot)
            return {};
        Ptr<aafstore::IAAFSegment> segment;
        if (slot->GetSegment(segment.out()) < 0)
            return {};
        return segment;
    }
    Ptr<aafstore::IAAFNestedScope> scope;
    if (owner->QueryInterface(aafstore::IAAFNestedScope::kIID, scope.outv()) >= 0 && scope) {
        Ptr<aafstore::IAAFSegment> segment;
        if (scope->GetSegmentAt(index, segment.out()) < 0)
            return {};
        return segment;
    }
    return {};
}

// Goes from the reference's relative scope and slot to a stack entry, then to the segment in that
// entry's owner. A reference that leads nowhere gives an empty pointer, while a failed read of its
// two numbers throws.
Ptr<aafstore::IAAFSegment> ScopeStack::ResolveScopeReference(aafstore::IAAFScopeReference* reference) const
{
    if (!reference || IsEmpty())
        return {};
    aafstore::aafUInt32 relativeScope = 0;
    Check(reference->GetRelativeScope(&relativeScope));
    // With a depth of 2, relative scopes 0 and 1 go on and 2 stops here.
    if (relativeScope >= GetDepth())
        return {};
    aafstore::aafUInt32 relativeSlot = 0;
    Check(reference->GetRelativeSlot(&relativeSlot));
    size_t entryIndex;
    uint32_t slotIndex;
    // Both indexes are uninitialised until Locate fills them, so they are used only after it
    // answers true.
    if (!Locate(relativeScope, relativeSlot, entryIndex, slotIndex))
        return {};
    return SegmentAt(GetEntry(entryIndex).owner.get(), slotIndex);
}

ScopeStackGuard::ScopeStackGuard(ScopeStack& stack, aafstore::IAAFMob* mob) : mStack(stack)
{
    // If ObjectOf throws, nothing has been pushed and the guard's destructor does not run, so the
    // stack stays as it was.
    mStack.Push(ObjectOf(mob));
}

ScopeStackGuard::ScopeStackGuard(ScopeStack& stack, aafstore::IAAFNestedScope* scope) : mStack(stack)
{
    // The pushed entry holds its own reference, so the scope stays alive while it is on the stack.
    mStack.Push(ObjectOf(scope));
}

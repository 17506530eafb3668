/*
 * Tracks nested scopes and turns relative references into an entry and slot index. Guards must end
 * in reverse order of creation, because Pop removes whatever entry is innermost.
 */
#include "Model/ScopeStack.h"

void ScopeStack::Push(std::shared_ptr<aafstore::IAAFObject> owner)
{
    mEntries.push_back(Entry{std::move(owner), 0});
}

void ScopeStack::Pop()
{
    if (!mEntries.empty())
        mEntries.pop_back();
}

void ScopeStack::AdvanceSlot()
{
    if (!mEntries.empty())
        ++mEntries.back().slotCounter;
}

bool ScopeStack::Locate(uint32_t relativeScope, uint32_t relativeSlot, size_t& entryIndex,
                        uint32_t& slotIndex) const
{
    const size_t depth = mEntries.size();
    if (depth == 0 || relativeScope >= depth)
        return false;
    // With depth 3, relativeScope 1 selects entry 1; if its counter is 4, relativeSlot 1 yields
    // slot 3.
    const size_t index = depth - 1 - relativeScope;
    const Entry& entry = mEntries[index];
    // Relative slot 0 names the slot being read: resolving it would read the
    // reference again, without end.
    if (relativeSlot == 0 || relativeSlot > entry.slotCounter)
        return false;
    entryIndex = index;
    slotIndex = entry.slotCounter - relativeSlot;
    return true;
}

ScopeStackGuard::ScopeStackGuard(ScopeStack& stack, std::shared_ptr<aafstore::IAAFObject> owner)
    : mStack(stack)
{
    mStack.Push(std::move(owner));
}

ScopeStackGuard::~ScopeStackGuard()
{
    mStack.Pop();
}

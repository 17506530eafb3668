// ScopeStack: the scopes (mobs and nested scopes) the reader is inside, innermost
// last, each with the slot it has reached; resolves AAF scope references.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include "AAFStore/AAFInterfaces.h"

class ScopeStack {
public:
    struct Entry {
        // The scope's object interface (a mob or a nested scope), holding one reference
        // of it while the entry is on the stack (its deleter releases it).
        std::shared_ptr<aafstore::IAAFObject> owner;
        uint32_t slotCounter = 0;
    };

    void Push(std::shared_ptr<aafstore::IAAFObject> owner);
    void Pop();
    bool IsEmpty() const { return mEntries.empty(); }
    size_t GetDepth() const { return mEntries.size(); }
    const Entry& GetEntry(size_t index) const { return mEntries[index]; }  // 0 = outermost

    // Increments the slot counter of the innermost entry (no-op when empty). The walk
    // calls it after each slot of a mob and after each segment of a nested scope.
    void AdvanceSlot();

    // Where (relative scope, relative slot) points: the entry relativeScope places out
    // from the innermost and the slot index counter - relativeSlot in it. False when
    // the stack is empty, the scope lies outside it, the slot lies before the scope's
    // first, or relativeSlot is 0 (the slot being read, which would recurse).
    bool Locate(uint32_t relativeScope, uint32_t relativeSlot, size_t& entryIndex,
                uint32_t& slotIndex) const;

    // The segment of the owner's slot at index (a mob) or its segment at index (a
    // nested scope); empty when it is neither or a call fails.
    static aafstore::Ptr<aafstore::IAAFSegment> SegmentAt(aafstore::IAAFObject* owner, uint32_t index);

    // The segment a scope reference points at, or empty (see Locate). Failing reads of
    // the reference's relative scope or slot are thrown as their 32-bit results.
    aafstore::Ptr<aafstore::IAAFSegment> ResolveScopeReference(aafstore::IAAFScopeReference* reference) const;

private:
    std::deque<Entry> mEntries;
};

// Pushes a scope for its lifetime and pops it when it ends (also when an error
// leaves the walk early).
class ScopeStackGuard {
public:
    // Asks the mob or nested scope for its object interface (a failing request is
    // thrown as its result) and pushes (owner, 0).
    ScopeStackGuard(ScopeStack& stack, aafstore::IAAFMob* mob);
    ScopeStackGuard(ScopeStack& stack, aafstore::IAAFNestedScope* scope);
    ScopeStackGuard(ScopeStack& stack, std::shared_ptr<aafstore::IAAFObject> owner);
    ~ScopeStackGuard();
    ScopeStackGuard(const ScopeStackGuard&) = delete;
    ScopeStackGuard& operator=(const ScopeStackGuard&) = delete;

private:
    ScopeStack& mStack;
};

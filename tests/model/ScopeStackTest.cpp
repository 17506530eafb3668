/*
 * Checks how a ScopeStack resolves a scope and slot pair, counted back from the place being read,
 * to a stack entry and a slot index in it. A ScopeStackGuard keeps one entry on the stack for the
 * life of its block, and AdvanceSlot moves the top entry to its next slot.
 */
#include "Model/ScopeStack.h"

#include <gtest/gtest.h>

namespace {

struct Target { bool found; size_t entry; uint32_t slot; };

Target Locate(const ScopeStack& s, uint32_t scope, uint32_t slot)
{
    // The 99s match no expected result, so a Locate that reports success without filling its
    // outputs is noticed.
    Target t{false, 99, 99};
    t.found = s.Locate(scope, slot, t.entry, t.slot);
    return t;
}

TEST(ScopeStack, LocatesScopeReferences)
{
    ScopeStack stack;
    EXPECT_FALSE(Locate(stack, 0, 1).found);  // outside any scope
    {
        ScopeStackGuard mob(stack, std::shared_ptr<aafstore::IAAFObject>());
        stack.AdvanceSlot();
        stack.AdvanceSlot();  // reading slot 2
        struct Case { uint32_t scope, slot; bool found; size_t entry; uint32_t index; };
        // The index is the slot counter minus the slot asked for. With the counter at 2, slot 1
        // gives index 1 and slot 2 gives index 0, while slot 3 would fall below the first. Scope 1
        // needs an enclosing entry, and there is none yet.
        const Case one[] = {
            {0, 1, true, 0, 1}, {0, 2, true, 0, 0}, {0, 3, false, 0, 0},
            {0, 0, false, 0, 0},  // the slot being read: would recurse
            {1, 1, false, 0, 0},
        };
        for (const Case& c : one) {
            const Target t = Locate(stack, c.scope, c.slot);
            EXPECT_EQ(t.found, c.found) << c.scope << "," << c.slot;
            if (c.found) {
                EXPECT_EQ(t.entry, c.entry);
                EXPECT_EQ(t.slot, c.index);
            }
        }
        {
            ScopeStackGuard nested(stack, std::shared_ptr<aafstore::IAAFObject>());
            stack.AdvanceSlot();  // reading segment 1 of the nested scope
            EXPECT_EQ(stack.GetDepth(), 2u);
            const Target inner = Locate(stack, 0, 1);
            EXPECT_TRUE(inner.found);
            EXPECT_EQ(inner.entry, 1u);
            EXPECT_EQ(inner.slot, 0u);
            // Scope 1 steps down to entry 0 and uses that entry's own counter: 2 - 2 = 0.
            const Target outer = Locate(stack, 1, 2);
            EXPECT_TRUE(outer.found);
            EXPECT_EQ(outer.entry, 0u);
            EXPECT_EQ(outer.slot, 0u);
            // (1, 0) is the outer slot that holds this nested scope.
            EXPECT_FALSE(Locate(stack, 1, 0).found);
            EXPECT_FALSE(Locate(stack, 2, 1).found);
        }
        EXPECT_EQ(stack.GetDepth(), 1u);
        // Advancing in the nested scope touched only the top entry, so the outer position is
        // intact once the guard has popped its own.
        EXPECT_EQ(stack.GetEntry(0).slotCounter, 2u);
    }
    EXPECT_TRUE(stack.IsEmpty());
    stack.AdvanceSlot();  // harmless on an empty stack
}

TEST(ScopeStack, GuardsPopWhenAnErrorLeavesTheWalk)
{
    ScopeStack stack;
    try {
        ScopeStackGuard a(stack, std::shared_ptr<aafstore::IAAFObject>());
        ScopeStackGuard b(stack, std::shared_ptr<aafstore::IAAFObject>());
        // Unwinding destroys b and then a, which pops the entries in reverse order without any
        // cleanup in the handler.
        throw int32_t(-1);
    } catch (int32_t) {
    }
    EXPECT_TRUE(stack.IsEmpty());
}

} // namespace

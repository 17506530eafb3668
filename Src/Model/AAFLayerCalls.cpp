// The model's calls into the AAF layer: pulldown positions and scope look-ups.
// ScopeStack::SegmentAt and ScopeStack::ResolveScopeReference join this file with
// the layer's interface implementation; until then a pulldown object fails with
// E_NOTIMPL and a guard pushes an empty owner.
#include <cstdint>

#include "Model/ScopeStack.h"
#include "Model/TimeConversion.h"

namespace {
constexpr int32_t kNotImplemented = static_cast<int32_t>(0x80004001);
}

int64_t ApplyPulldown(int64_t position, aafstore::IAAFPulldown* pulldown)
{
    if (!pulldown)
        return position;
    throw kNotImplemented;
}

ScopeStackGuard::ScopeStackGuard(ScopeStack& stack, aafstore::IAAFMob* /*mob*/) : mStack(stack)
{
    mStack.Push(nullptr);
}

ScopeStackGuard::ScopeStackGuard(ScopeStack& stack, aafstore::IAAFNestedScope* /*scope*/) : mStack(stack)
{
    mStack.Push(nullptr);
}

// The model's calls into the AAF layer: pulldown positions and scope look-ups.
// Until the layer's interfaces are in place these fail with E_NOTIMPL.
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

aafstore::Ptr<aafstore::IAAFSegment> ScopeStack::SegmentAt(aafstore::IAAFObject* /*owner*/, uint32_t /*index*/)
{
    return {};
}

aafstore::Ptr<aafstore::IAAFSegment> ScopeStack::ResolveScopeReference(aafstore::IAAFScopeReference* reference) const
{
    if (!reference || IsEmpty())
        return {};
    throw kNotImplemented;
}

ScopeStackGuard::ScopeStackGuard(ScopeStack& stack, aafstore::IAAFMob* /*mob*/) : mStack(stack)
{
    mStack.Push({});
}

ScopeStackGuard::ScopeStackGuard(ScopeStack& stack, aafstore::IAAFNestedScope* /*scope*/) : mStack(stack)
{
    mStack.Push({});
}

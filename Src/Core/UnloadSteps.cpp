#include "Core/UnloadSteps.h"
#include <array>
#include <atomic>
#include <cstddef>

namespace TessAAF {

namespace {
// A fixed table: it must be usable during static destruction, when no heap object is safe.
std::array<std::atomic<UnloadStep>, 8> gSteps{};
} // namespace

void AddUnloadStep(UnloadStep step)
{
    if (!step)
        return;
    for (auto& slot : gSteps) {
        UnloadStep expected = nullptr;
        if (slot.load() == step)
            return;
        if (slot.compare_exchange_strong(expected, step) || expected == step)
            return;
    }
}

void RunUnloadSteps()
{
    for (size_t i = gSteps.size(); i-- > 0;)
        if (UnloadStep step = gSteps[i].load())
            step();
}

} // namespace TessAAF

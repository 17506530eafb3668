/*
 * Adds effects to a clip through two parallel lists, raw pointers for callers and owners that free
 * them.
 */
#include "Model/AAFClip.h"

#include <algorithm>

namespace AAF {

Clip::~Clip() = default;

Effect* Clip::AddEffect(std::unique_ptr<Effect> effect)
{
    if (!effect)
        return nullptr;
    // Taken first, because the move below leaves effect null.
    Effect* raw = effect.get();
    // Handed over again: already owned.
    if (std::find(mEffects.begin(), mEffects.end(), raw) != mEffects.end()) {
        (void)effect.release();
        return raw;
    }
    mEffects.push_back(raw);
    mOwnedEffects.push_back(std::move(effect));
    return raw;
}

} // namespace AAF

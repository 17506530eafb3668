#include "Model/AAFClip.h"

#include <algorithm>

namespace AAF {

Clip::~Clip()
{
    for (Effect* e : mEffects)
        delete e;
}

void Clip::AddEffect(Effect* effect)
{
    // An effect listed twice would be deleted twice.
    if (effect && std::find(mEffects.begin(), mEffects.end(), effect) == mEffects.end())
        mEffects.push_back(effect);
}

} // namespace AAF

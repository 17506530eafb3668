#include "Model/TessAAFLayer.h"

namespace TessAAF {

// The picture-in-picture effect is one of the clip's effects; the clip deletes it.
Layer::~Layer() = default;

void Layer::CreateDefaultParams()
{
    if (!mScaleX)
        mScaleX = std::make_unique<KeyframeList>(u"100.0");
    if (!mScaleY)
        mScaleY = std::make_unique<KeyframeList>(u"100.0");
    if (!mPosition)
        mPosition = std::make_unique<KeyframeList>(u"0.5:0.5", u"Point");
    if (!mRotation)
        mRotation = std::make_unique<KeyframeList>(u"0.0");
    if (!mOpacity)
        mOpacity = std::make_unique<KeyframeList>(u"100.0");
    if (!mLevel)
        mLevel = std::make_unique<KeyframeList>(u"0.5");
}

} // namespace TessAAF

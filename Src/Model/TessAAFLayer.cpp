#include "Model/TessAAFLayer.h"

namespace TessAAF {

Layer::~Layer()
{
    delete mScaleX;
    delete mScaleY;
    delete mPosition;
    delete mRotation;
    delete mOpacity;
    delete mLevel;
    // The picture-in-picture effect is one of the clip's effects; the clip deletes it.
}

void Layer::CreateDefaultParams()
{
    if (!mScaleX)
        mScaleX = new KeyframeList(u"100.0");
    if (!mScaleY)
        mScaleY = new KeyframeList(u"100.0");
    if (!mPosition)
        mPosition = new KeyframeList(u"0.5:0.5", u"Point");
    if (!mRotation)
        mRotation = new KeyframeList(u"0.0");
    if (!mOpacity)
        mOpacity = new KeyframeList(u"100.0");
    if (!mLevel)
        mLevel = new KeyframeList(u"0.5");
}

} // namespace TessAAF

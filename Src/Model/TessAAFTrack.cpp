#include "Model/TessAAFTrack.h"

#include "Model/TessAAFLayer.h"

namespace TessAAF {

void Track::AddLayer(Layer* layer)
{
    AddItem(layer);
}

} // namespace TessAAF

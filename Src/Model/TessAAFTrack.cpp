/*
 * Passes layer ownership to AddItem, returning a pointer saved before the move.
 */
#include "Model/TessAAFTrack.h"

#include "Model/TessAAFLayer.h"

namespace TessAAF {

Layer* Track::AddLayer(std::unique_ptr<Layer> layer)
{
    Layer* raw = layer.get();
    AddItem(std::move(layer));
    return raw;
}

} // namespace TessAAF

// TessAAF::Track: a track with its host name.
#pragma once
#include <memory>
#include "Model/AAFTrack.h"
#include "Platform/kvoString.h"

namespace TessAAF {

class Layer;

class Track : public AAF::Track {
public:
    Track() = default;
    ~Track() override = default;

    // Adds the layer as an item, exactly like AddItem.
    Layer* AddLayer(std::unique_ptr<Layer> layer);

    const kvocore::UTF16String& GetName() const { return mName; }
    void SetName(const kvocore::UTF16String& name) { mName = name; }

private:
    kvocore::UTF16String mName;
};

} // namespace TessAAF

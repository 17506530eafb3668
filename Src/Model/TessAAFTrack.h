// TessAAF::Track: a track with its host name.
#pragma once
#include "Model/AAFTrack.h"
#include "Platform/kvoString.h"

namespace TessAAF {

class Layer;

class Track : public AAF::Track {
public:
    Track() = default;
    ~Track() override = default;

    // Adds the layer as an item, exactly like AddItem.
    virtual void AddLayer(Layer* layer);

    const kvocore::UTF16String& GetName() const { return mName; }
    void SetName(const kvocore::UTF16String& name) { mName = name; }

private:
    kvocore::UTF16String mName;
};

} // namespace TessAAF

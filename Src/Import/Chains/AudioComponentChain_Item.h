// The component chain of an audio clip track item: one volume filter.
#pragma once
#include "Import/Chains/ComponentChain.h"

namespace TessAAF {
class Layer;
}

namespace TessAAFImport {


class AudioComponentChain_Item : public ComponentChain {
public:
    AudioComponentChain_Item(ProjectDocument& importer, TessAAF::Layer& layer);
    ~AudioComponentChain_Item() override;
};

} // namespace TessAAFImport

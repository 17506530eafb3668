// One imported video filter (component ID 3): a flip, crop, corner pin or chroma key.
#pragma once
#include <vector>

#include "Import/Objects/ProjectObject.h"

namespace AAF {
class Effect;
}
namespace TessAAF {
class Composition;
class Layer;
}

namespace TessAAFImport {


class ComponentChain;

// The name handed over for an Avid picture-in-picture's crop, shown as the crop.
inline constexpr const char16_t* kAvidCropFilter = u"AvidCrop";

class VideoFilterObject : public ProjectObject {
public:
    // The display name selects the conversion; "AvidCrop" is shown as "Crop". A name the import
    // does not know gets neither parameters nor a filter type.
    VideoFilterObject(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                      const kvocore::UTF16String& displayName, const AAF::Effect* effect);

    const kvocore::UTF16String& GetDisplayName() const { return mDisplayName; }
    const kvocore::UTF16String& GetMatchName() const { return mMatchName; }

private:
    kvocore::UTF16String mDisplayName;
    kvocore::UTF16String mMatchName;
    std::vector<kvocore::UTF16String> mParamIDs;
};

// Makes a filter and adds it to the chain (ComponentChain::AddComponent).
void AddVideoFilter(ComponentChain& chain, ProjectDocument& importer, TessAAF::Composition& composition,
                    TessAAF::Layer& layer, const kvocore::UTF16String& displayName, const AAF::Effect* effect);

} // namespace TessAAFImport

/*
 * Creates the opacity and motion filters from one layer and lists both in the chain, opacity
 * first.
 */
#include "Import/Chains/VideoComponentChain.h"

#include "Import/Objects/ImportObjectHelpers.h"
#include "Model/TessAAFLayer.h"

namespace TessAAFImport {

using namespace ObjectXml;

VideoComponentChain::VideoComponentChain(ProjectDocument& importer, TessAAF::Layer& layer)
    : ComponentChain(importer, u"VideoComponentChain", u"0970e08a-f58f-4108-b29a-1a717b8e12e2", u"1")
{
    mOpacity = std::make_unique<OpacityFilterObject>(importer, layer);
    mMotion = std::make_unique<MotionFilterObject>(importer, layer);
    for (ProjectObject* filter : {static_cast<ProjectObject*>(mOpacity.get()), static_cast<ProjectObject*>(mMotion.get())}) {
        ListRef(GetChildren(), u"Child", filter->GetObjectID());
        ListRef(GetComponents(), u"Component", filter->GetObjectID());
    }
    // The two filters carry component IDs 1 and 2, so 3 is the next one. Once this is written,
    // each later AddComponent call raises it.
    WriteNextComponentID(3);
}

VideoComponentChain::~VideoComponentChain() = default;

} // namespace TessAAFImport

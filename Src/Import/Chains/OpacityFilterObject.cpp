/*
 * Wraps the layer's opacity in one parameter object and writes a video filter component around it.
 * The parameter is made first, since its ID serves as both the sole child and the sole parameter.
 */
#include "Import/Chains/OpacityFilterObject.h"

#include "Import/Params/VideoObjectLayouts.h"
#include "Model/EffectDefinitions.h"
#include "Model/TessAAFLayer.h"

namespace TessAAFImport {

using namespace ObjectXml;

OpacityFilterObject::OpacityFilterObject(ProjectDocument& importer, TessAAF::Layer& layer) : ProjectObject(importer)
{
    Element* e = WriteHeader(importer, u"VideoFilterComponent", kVideoFilterClassID, u"6");
    mOpacity = std::make_unique<OpacityParamObject>(importer, layer);
    const Text id = mOpacity->GetObjectID();
    // The one-entry parameter list below puts the ID at index 0, so a different index must stop
    // the build.
    static_assert(EffectDefs::Opacity::kOpacity == 0);
    WriteVideoComponent(e, u"1", {id}, {id}, true, EffectDefs::Opacity::kHost.displayName);
    Value(e, u"MatchName", EffectDefs::Opacity::kHost.matchName);
    Value(e, u"SequenceID", Int(importer.GetSequenceNumber()));
    Value(e, u"VideoFilterType", u"2");
}

OpacityFilterObject::~OpacityFilterObject() = default;

} // namespace TessAAFImport

#include "Import/Chains/VideoFilterObject.h"

#include "Import/Params/ArbParamObject.h"
#include "Import/Chains/ComponentChain.h"
#include "Import/Effects/EffectMappingHooks.h"
#include "Import/Params/VideoObjectLayouts.h"
#include "Model/AAFEffect.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFLayer.h"

namespace TessAAFImport {

using namespace ObjectXml;

VideoFilterObject::VideoFilterObject(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                                     const Text& displayName, const AAF::Effect* effect)
    : ProjectObject(importer), mDisplayName(displayName == u"AvidCrop" ? Text(u"Crop") : displayName)
{
    Element* e = WriteHeader(importer, u"VideoFilterComponent", kVideoFilterClassID, u"6");
    const VideoComponentLevel level = WriteVideoComponent(e, u"3", {}, {}, false, mDisplayName);

    // Dispatch on the name handed over, not the one shown.
    const char16_t* filterType = nullptr;
    if (displayName == u"Vertical Flip" || displayName == u"Horizontal Flip") {
        mMatchName = displayName == u"Vertical Flip" ? u"VQ.QRVX Vertical Flip" : u"VQ.QRVX Horizontal Flip";
        mParamIDs.push_back(ArbParamObject(importer).GetObjectID());
        filterType = u"1";
    } else if (displayName == u"Crop") {
        mMatchName = u"ZJ.QRVX ZJCrop";
        ConvertCrop(importer, composition, layer, effect, mParamIDs);
        filterType = u"2";
    } else if (displayName == u"AvidCrop") {
        mMatchName = u"ZJ.QRVX ZJCrop";
        ConvertAvidCrop(importer, composition, layer, effect, mParamIDs);
        filterType = u"2";
    } else if (displayName == u"Corner Pin") {
        mMatchName = u"ZJ.QRVX Corner Pin";
        ConvertCornerPin(importer, composition, layer, effect, mParamIDs);
        filterType = u"2";
    } else if (displayName == u"Chroma Key") {
        mMatchName = u"ZJ.QRVX Legacy Key Chroma";
        ChromaKeyParams(importer, mParamIDs);
        filterType = u"2";
    }
    if (filterType)
        Value(e, u"VideoFilterType", filterType);

    for (const Text& id : mParamIDs) {
        ListRef(level.children, u"Child", id);
        ListRef(level.params, u"Param", id);
    }
    Value(e, u"MatchName", mMatchName);
    Value(e, u"SequenceID", Int(importer.GetSequenceNumber()));
}

void AddVideoFilter(ComponentChain& chain, ProjectDocument& importer, TessAAF::Composition& composition,
                    TessAAF::Layer& layer, const kvocore::UTF16String& displayName, const AAF::Effect* effect)
{
    const Text id = VideoFilterObject(importer, composition, layer, displayName, effect).GetObjectID();
    chain.AddComponent(id);
}

} // namespace TessAAFImport

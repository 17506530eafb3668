/*
 * Converts one named effect into a video filter component. The component level is written first
 * with empty lists, then the name selects a conversion that fills the parameter IDs, and these are
 * finally appended to the open lists. AddVideoFilter wraps this for a chain and needs just the
 * resulting object ID.
 */
#include "Import/Chains/VideoFilterObject.h"

#include "Import/Params/ArbParamObject.h"
#include "Import/Chains/ComponentChain.h"
#include "Import/Effects/EffectMappingHooks.h"
#include "Import/Params/VideoObjectLayouts.h"
#include "Model/AAFEffect.h"
#include "Model/EffectDefinitions.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFLayer.h"

namespace TessAAFImport {

using namespace ObjectXml;
using namespace EffectDefs;

// The stored name is the one shown, so for "AvidCrop" it differs from the argument. The branches
// below must therefore test the argument, or the Avid conversion would never be chosen.
VideoFilterObject::VideoFilterObject(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                                     const Text& displayName, const AAF::Effect* effect)
    : ProjectObject(importer), mDisplayName(displayName == kAvidCropFilter ? Text(Crop::kHost.displayName) : displayName)
{
    Element* e = WriteHeader(importer, u"VideoFilterComponent", kVideoFilterClassID, u"6");
    // The lists start empty because the parameters do not exist yet; the returned level keeps them
    // reachable for the loop below.
    const VideoComponentLevel level = WriteVideoComponent(e, u"3", {}, {}, false, mDisplayName);

    // Dispatch on the name handed over, not the one shown.
    const char16_t* filterType = nullptr;
    if (displayName == VerticalFlip::kHost.displayName || displayName == HorizontalFlip::kHost.displayName) {
        mMatchName = displayName == VerticalFlip::kHost.displayName ? VerticalFlip::kHost.matchName
                                                                    : HorizontalFlip::kHost.matchName;
        // Both flips get a single parameter made without the effect, so nothing is read from it.
        mParamIDs.push_back(ArbParamObject(importer).GetObjectID());
        filterType = u"1";
    } else if (displayName == Crop::kHost.displayName) {
        mMatchName = Crop::kHost.matchName;
        ConvertCrop(importer, composition, layer, effect, mParamIDs);
        filterType = u"2";
    } else if (displayName == kAvidCropFilter) {
        mMatchName = Crop::kHost.matchName;
        ConvertAvidCrop(importer, composition, layer, effect, mParamIDs);
        filterType = u"2";
    } else if (displayName == CornerPin::kHost.displayName) {
        mMatchName = CornerPin::kHost.matchName;
        ConvertCornerPin(importer, composition, layer, effect, mParamIDs);
        filterType = u"2";
    } else if (displayName == ChromaKey::kHost.displayName) {
        mMatchName = ChromaKey::kHost.matchName;
        ChromaKeyParams(importer, mParamIDs);
        filterType = u"2";
    }
    // Stays null when no branch matched; the element is then left out, while MatchName is still
    // written with empty text.
    if (filterType)
        Value(e, u"VideoFilterType", filterType);

    // Each ID goes into both lists in the order the conversion pushed it, so that order sets the
    // parameter positions.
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
    // The filter object is a temporary: its ID is copied out before it goes, and the chain refers
    // to the filter by that ID.
    const Text id = VideoFilterObject(importer, composition, layer, displayName, effect).GetObjectID();
    chain.AddComponent(id);
}

} // namespace TessAAFImport

/*
 * Places a layer's video clip on a track and supplies the video versions of the clip, component
 * chain and media type to the ClipTrackItem base. The constructor runs the base's Write first and
 * then adds the frame size and pixel shape to the same element.
 */
#include "Import/Sequence/VideoClipTrackItem.h"

#include "Import/Effects/EffectMappingHooks.h"
#include "Import/Objects/ImportObjectHelpers.h"
#include "Model/AAFBase.h"
#include "Import/Sequence/VideoClip.h"
#include "Import/Chains/VideoComponentChain.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFLayer.h"

namespace TessAAFImport {

using namespace ObjectXml;

VideoClipTrackItem::VideoClipTrackItem(ProjectDocument& importer, uint32_t trackIndex, TessAAF::Layer& layer,
                                       TessAAF::Composition& composition)
    : ClipTrackItem(importer, u"VideoClipTrackItem", u"368b0406-29e3-4923-9fcd-094fbf9a1089", u"4", trackIndex, layer)
{
    // Called here and not left to the base constructor, where virtual calls would not yet reach
    // the overrides of this class.
    Write(importer, trackIndex, layer, composition);
    Element* e = GetElement();
    // The frame values come from the import format, not from the layer.
    const AAF::AAFBase& format = ImportFormat(importer);
    Value(e, u"FrameRect", FrameRectText(format.GetFrameWidth(), format.GetFrameHeight()));
    const Ratio par = format.GetPixelAspectRatio();
    Value(e, u"PixelAspectRatio", RatioText(par.GetNumerator(), par.GetDenominator()));
}

VideoClipTrackItem::~VideoClipTrackItem() = default;

Clip* VideoClipTrackItem::CreateClip(ProjectDocument& importer, uint32_t, TessAAF::Layer& layer,
                                     TessAAF::Composition& composition)
{
    // The caller owns the new clip, which may be unwritten if its source was not found.
    return new VideoClip(importer, layer, composition);
}

ComponentChain* VideoClipTrackItem::CreateComponentChain(ProjectDocument& importer, TessAAF::Layer& layer,
                                                         TessAAF::Composition& composition, uint32_t trackIndex)
{
    auto* chain = new VideoComponentChain(importer, layer);
    AddImportedVideoFilters(*chain, importer, layer, composition, trackIndex);
    return chain;
}

const Text& VideoClipTrackItem::MediaType()
{
    // Static, so that the returned reference stays valid after the call.
    static const Text kMediaType(kVideoMediaType);
    return kMediaType;
}

} // namespace TessAAFImport

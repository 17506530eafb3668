/*
 * Supplies the audio parts of a clip track item: the class id, the clip, the component chain and
 * the media type. The shared work is done by ClipTrackItem through Write, with the overrides here
 * as its audio-specific pieces.
 */
#include "Import/Sequence/AudioClipTrackItem.h"

#include "Import/Sequence/AudioClip.h"
#include "Import/Chains/AudioComponentChain_Item.h"
#include "Import/Objects/ImportObjectHelpers.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFLayer.h"

namespace TessAAFImport {

using namespace ObjectXml;

AudioClipTrackItem::AudioClipTrackItem(ProjectDocument& importer, uint32_t trackIndex, TessAAF::Layer& layer,
                                       TessAAF::Composition& composition)
    : ClipTrackItem(importer, u"AudioClipTrackItem", u"064ec682-9ba6-11d5-af2d-9ca32c7d6164", u"3", trackIndex, layer)
{
    // Called from this body because virtual calls made while the base constructor runs would not
    // reach the overrides of this class.
    Write(importer, trackIndex, layer, composition);
    Value(GetElement(), u"ID", importer.NewGuidText());
}

AudioClipTrackItem::~AudioClipTrackItem() = default;

Clip* AudioClipTrackItem::CreateClip(ProjectDocument& importer, uint32_t trackIndex, TessAAF::Layer& layer,
                                     TessAAF::Composition& composition)
{
    // The caller takes ownership. The clip may have written no element when its media or nested
    // sequence is unknown; IsWritten tells.
    return new AudioClip(importer, layer, composition, trackIndex);
}

ComponentChain* AudioClipTrackItem::CreateComponentChain(ProjectDocument& importer, TessAAF::Layer& layer,
                                                         TessAAF::Composition&, uint32_t)
{
    return new AudioComponentChain_Item(importer, layer);
}

const Text& AudioClipTrackItem::MediaType()
{
    // Static, so the returned reference stays valid after the call.
    static const Text kMediaType(kAudioMediaType);
    return kMediaType;
}

} // namespace TessAAFImport

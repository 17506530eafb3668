/*
 * Builds the component chain of an audio clip item around a single volume filter made from the
 * layer. The channel type also comes from the layer, whereas the track's chain gets it as an
 * argument.
 */
#include "Import/Chains/AudioComponentChain_Item.h"

#include "Import/Objects/ImportObjectHelpers.h"
#include "Import/Chains/VolumeFilterObject.h"
#include "Model/TessAAFLayer.h"

namespace TessAAFImport {

namespace {
constexpr char16_t kAudioChainClassID[] = u"3cb131d1-d3c0-47ae-a19a-bdf75ea11674";
}

AudioComponentChain_Item::AudioComponentChain_Item(ProjectDocument& importer, TessAAF::Layer& layer)
    : ComponentChain(importer, u"AudioComponentChain", kAudioChainClassID, u"1")
{
    ObjectXml::Element* e = GetElement();
    ObjectXml::Value(e, u"FrameRate", ObjectXml::SampleTicks(importer));
    ObjectXml::Value(e, u"ChannelType", ObjectXml::UInt(layer.GetChannelType()));
    ObjectXml::Value(e, u"AutomationMode", u"1");
    // The filter is a temporary: its element stays, its id is referenced.
    const ObjectXml::Text filter = VolumeFilterObject(importer, layer).GetObjectID();
    // Both lists refer to the same filter ID, once as a child and once as a component.
    ObjectXml::ListRef(GetChildren(), u"Child", filter);
    ObjectXml::ListRef(GetComponents(), u"Component", filter);
    // With one component the value is 2; the track's chain, which has two, writes 3.
    WriteNextComponentID(2);
}

AudioComponentChain_Item::~AudioComponentChain_Item() = default;

} // namespace TessAAFImport

/*
 * Writes an audio filter component for a clip's volume. The layer's channel type picks the match
 * name and is also written in the component level. Bypass and Level are created before the layout
 * is filled, because the layout refers to them by object ID.
 */
#include "Import/Chains/VolumeFilterObject.h"

#include <iterator>

#include "Import/Params/AudioObjectLayouts.h"
#include "Import/Objects/ImportObjectHelpers.h"
#include "Model/EffectDefinitions.h"
#include "Model/TessAAFLayer.h"

namespace TessAAFImport {

VolumeFilterObject::VolumeFilterObject(ProjectDocument& importer, TessAAF::Layer& layer) : ProjectObject(importer)
{
    ObjectXml::Element* e =
        WriteHeader(importer, u"AudioFilterComponent", u"d77a90a0-6c9e-44bf-9b20-de8c21168fe1", u"2");
    namespace ClipVolume = EffectDefs::ClipVolume;
    const uint32_t channelType = layer.GetChannelType();
    // A channel type past the end of the table writes no FilterMatchName, though its number still
    // goes into the layout below.
    if (channelType < std::size(ClipVolume::kMatchNames))
        ObjectXml::Value(e, u"FilterMatchName", ClipVolume::kMatchNames[channelType]);
    ObjectXml::Value(e, u"FilterIndex", u"-1");
    mBypass = std::make_unique<BypassParamObject>(importer);
    mLevel = std::make_unique<LevelParamObject>(importer, layer);
    AudioComponentLayout c;
    c.id = u"1";
    c.children = {mBypass->GetObjectID(), mLevel->GetObjectID()};
    // Parameters are placed by index rather than in child order; both ClipVolume indexes must stay
    // below 2 for these writes to be in range.
    c.params.resize(2);
    c.params[ClipVolume::kBypass] = mBypass->GetObjectID();
    c.params[ClipVolume::kLevel] = mLevel->GetObjectID();
    c.intrinsic = true;
    c.displayName = ClipVolume::kDisplayName;
    c.frameRate = ObjectXml::SampleTicks(importer);
    c.channelType = ObjectXml::UInt(channelType);
    c.componentType = u"0";
    WriteAudioComponent(e, c);
}

} // namespace TessAAFImport

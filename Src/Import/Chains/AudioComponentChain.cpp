/*
 * Builds the component chain of an audio track by writing the chain's own values, then creating a
 * fader and a meter and referring to both by ObjectID. The same channel type goes to the chain and
 * both components, so the three agree.
 */
#include "Import/Chains/AudioComponentChain.h"

#include "Import/Objects/ImportObjectHelpers.h"
#include "Model/AAFTrack.h"

namespace TessAAFImport {

namespace {
constexpr char16_t kAudioChainClassID[] = u"3cb131d1-d3c0-47ae-a19a-bdf75ea11674";
}

AudioComponentChain::AudioComponentChain(ProjectDocument& importer, const AAF::Track* track, uint32_t channelType)
    : ComponentChain(importer, u"AudioComponentChain", kAudioChainClassID, u"1")
{
    ObjectXml::Element* e = GetElement();
    ObjectXml::Value(e, u"FrameRate", ObjectXml::SampleTicks(importer));
    ObjectXml::Value(e, u"ChannelType", ObjectXml::UInt(channelType));
    ObjectXml::Value(e, u"AutomationMode", u"1");
    mFader = std::make_unique<AudioFaderObject>(importer, track, channelType);
    mMeter = std::make_unique<AudioMeterObject>(importer, channelType);
    // Each component is entered in both lists under one ID, fader first. The casts give the two
    // pointers a common type, which the braced list needs.
    for (ProjectObject* component : {static_cast<ProjectObject*>(mFader.get()), static_cast<ProjectObject*>(mMeter.get())}) {
        ObjectXml::ListRef(GetChildren(), u"Child", component->GetObjectID());
        ObjectXml::ListRef(GetComponents(), u"Component", component->GetObjectID());
    }
    // One above the meter's component ID.
    WriteNextComponentID(3);
}

AudioComponentChain::~AudioComponentChain() = default;

} // namespace TessAAFImport

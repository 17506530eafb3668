/*
 * Writes an audio meter element whose channel count follows the channel type, then its audio
 * component level through the shared layout writer.
 */
#include "Import/Chains/AudioMeterObject.h"

#include "Import/Params/AudioObjectLayouts.h"

namespace TessAAFImport {

AudioMeterObject::AudioMeterObject(ProjectDocument& importer, uint32_t channelType) : ProjectObject(importer)
{
    ObjectXml::Element* e = WriteHeader(importer, u"AudioMeter", u"72ea4700-f615-11d5-abc4-c186585e63e0", u"2");
    static constexpr const char16_t* kNumChannels[] = {u"1", u"2", u"6"};
    // A channel type of 3 or above writes no NumChannels at all; type 2, for example, gives "6".
    if (channelType < 3)
        ObjectXml::Value(e, u"NumChannels", kNumChannels[channelType]);
    AudioComponentLayout c;
    c.id = u"2";
    c.frameRate = ObjectXml::SampleTicks(importer);
    c.channelType = u"30212496";  // the same for every meter
    c.componentType = u"2";
    WriteAudioComponent(e, c);
}

} // namespace TessAAFImport

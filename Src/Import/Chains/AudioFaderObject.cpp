/*
 * Writes the fader of an audio track: its Mute and Volume parameters are created first, because
 * the component layout that is written last refers to them by ID. The track is used only for the
 * volume parameter.
 */
#include "Import/Chains/AudioFaderObject.h"

#include "Import/Params/AudioObjectLayouts.h"
#include "Import/Params/MuteParamObject.h"
#include "Import/Params/VolumeParamObject.h"
#include "Model/AAFTrack.h"
#include "Model/EffectDefinitions.h"

namespace TessAAFImport {

AudioFaderObject::AudioFaderObject(ProjectDocument& importer, const AAF::Track* track, uint32_t channelType)
    : ProjectObject(importer)
{
    ObjectXml::Element* e = WriteHeader(importer, u"AudioFader", u"1a38c583-ed5c-11d5-abc4-c1cbf61ec590", u"3");
    // The parameters are temporaries: their elements stay, their ids are referenced.
    const ObjectXml::Text mute = MuteParamObject(importer).GetObjectID();
    const ObjectXml::Text volume = VolumeParamObject(importer, track).GetObjectID();
    AudioComponentLayout c;
    c.id = u"1";
    c.children = {mute, volume};
    // The slots must exist before they are assigned by index, so both TrackVolume indexes have to
    // be below 2. These indexes set the parameter order, independently of the children, where mute
    // comes first.
    c.params.resize(2);
    c.params[EffectDefs::TrackVolume::kVolume] = volume;
    c.params[EffectDefs::TrackVolume::kMute] = mute;
    c.frameRate = ObjectXml::SampleTicks(importer);
    c.channelType = ObjectXml::UInt(channelType);
    c.componentType = u"1";
    WriteAudioComponent(e, c);
}

} // namespace TessAAFImport

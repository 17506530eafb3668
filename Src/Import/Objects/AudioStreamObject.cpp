#include "Import/Objects/AudioStreamObject.h"

#include "Import/Objects/ImportObjectHelpers.h"
#include "Model/TessAAFFootage.h"

namespace TessAAFImport {

using namespace ObjectXml;

AudioStreamObject::AudioStreamObject(ProjectDocument& importer, const TessAAF::Footage& footage, uint32_t channels)
    : ProjectObject(importer)
{
    if (channels == 0)
        channels = footage.GetChannelCount();
    mChannelType = channels == 1 ? 0 : channels == 6 ? 2 : 1;
    Element* e = WriteHeader(importer, u"AudioStream", u"0b5cf52f-2b85-4863-890b-8844b64ecfe9", u"5");
    Value(e, u"Duration", Int(footage.GetDurationTicks()));
    Empty(e, u"CodecType");
    Value(e, u"FrameRate", Int(footage.GetAudioSampleDuration()));
    Empty(e, u"SampleType");
    for (uint32_t i = 0; i < channels; ++i)
        Value(e, u"channel.map." + UInt(i), UInt(i));
    Empty(e, u"ConformedAudioPath");
    Value(e, u"ChannelType", UInt(mChannelType));
    Value(e, u"SingleChannel", u"-1");
}

} // namespace TessAAFImport

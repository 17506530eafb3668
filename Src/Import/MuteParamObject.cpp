#include "Import/MuteParamObject.h"

#include "Import/AudioObjectLayouts.h"

namespace TessAAFImport {

MuteParamObject::MuteParamObject(ProjectDocument& importer) : ProjectObject(importer)
{
    ObjectXml::Element* e = WriteHeader(importer, u"AudioComponentParam_Mute", kAudioBoolParamClassID, u"7");
    AudioParamLayout p;
    p.name = u"Mute";
    p.lowerBound = u"false";
    p.upperBound = u"true";
    p.currentValue = u"false";
    p.startKeyframe = ObjectXml::StartKeyframeText(u"false");
    p.controlType = u"4";
    p.timeVarying = true;
    WriteAudioParamValues(e, p);
}

} // namespace TessAAFImport

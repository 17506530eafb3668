/*
 * Writes an audio component parameter named Bypass, a boolean that starts out false, by filling a
 * layout and handing it to the shared parameter writer.
 */
#include "Import/BypassParamObject.h"

#include "Import/AudioObjectLayouts.h"

namespace TessAAFImport {

BypassParamObject::BypassParamObject(ProjectDocument& importer) : ProjectObject(importer)
{
    ObjectXml::Element* e = WriteHeader(importer, u"AudioComponentParam", kAudioBoolParamClassID, u"7");
    AudioParamLayout p;
    p.name = u"Bypass";
    p.lowerBound = u"false";
    p.upperBound = u"true";
    p.currentValue = u"false";
    // The start keyframe repeats the current value, so both say false.
    p.startKeyframe = ObjectXml::StartKeyframeText(u"false");
    p.controlType = u"4";
    p.timeVarying = true;
    WriteAudioParamValues(e, p);
}

} // namespace TessAAFImport

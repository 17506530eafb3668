/*
 * Writes a Balance parameter that is always centred: the current value and the start keyframe both
 * carry 0.5, midway between 0.0 and 1.0. Keyframes and units are left unset, so they are written
 * empty.
 */
#include "Import/Params/BalanceParamObject.h"

#include "Import/Params/AudioObjectLayouts.h"

namespace TessAAFImport {

BalanceParamObject::BalanceParamObject(ProjectDocument& importer) : ProjectObject(importer)
{
    ObjectXml::Element* e = WriteHeader(importer, u"AudioComponentParam", kAudioFloatParamClassID, u"7");
    AudioParamLayout p;
    p.name = u"Balance";
    p.isInverted = true;
    p.lowerBound = u"0.0";
    p.upperBound = u"1.0";
    p.currentValue = u"0.5";
    p.rangeLocked = true;
    p.startKeyframe = ObjectXml::StartKeyframeText(u"0.5");
    p.controlType = u"2";
    p.timeVarying = true;
    WriteAudioParamValues(e, p);
}

} // namespace TessAAFImport

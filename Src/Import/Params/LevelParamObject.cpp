/*
 * Writes the Level parameter of a layer. The keyframes, the start keyframe and the time-varying
 * flag are all taken from the one list of level keyframes, so they agree with each other.
 */
#include "Import/Params/LevelParamObject.h"

#include "Import/Params/AudioObjectLayouts.h"
#include "Import/Objects/ImportObjectHelpers.h"
#include "Model/KeyframeList.h"
#include "Model/TessAAFLayer.h"

namespace TessAAFImport {

LevelParamObject::LevelParamObject(ProjectDocument& importer, TessAAF::Layer& layer) : ProjectObject(importer)
{
    ObjectXml::Element* e = WriteHeader(importer, u"AudioComponentParam", kAudioFloatParamClassID, u"7");
    const KeyframeList* levels = layer.GetLevelKeyframes();
    AudioParamLayout p;
    p.name = u"Level";
    p.keyframes = ListKeyframesText(levels);
    p.lowerBound = u"0.0";
    p.upperBound = u"1.0";
    // Stays 0.5 whatever the keyframes hold; only the other three values follow the list.
    p.currentValue = u"0.5";
    p.rangeLocked = true;
    p.unitsString = u"dB";
    p.startKeyframe = ListStartKeyframeText(levels, u"0.5");
    p.controlType = u"2";
    p.timeVarying = ListIsTimed(levels);
    WriteAudioParamValues(e, p);
}

} // namespace TessAAFImport

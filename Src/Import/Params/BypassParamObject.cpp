/*
 * Writes a Bypass parameter with the bool class ID; its bounds, value and control type come from
 * WriteAudioSwitchParamValues.
 */
#include "Import/Params/BypassParamObject.h"

#include "Import/Params/AudioObjectLayouts.h"

namespace TessAAFImport {

BypassParamObject::BypassParamObject(ProjectDocument& importer) : ProjectObject(importer)
{
    ObjectXml::Element* e = WriteHeader(importer, u"AudioComponentParam", kAudioBoolParamClassID, u"7");
    WriteAudioSwitchParamValues(e, u"Bypass");
}

} // namespace TessAAFImport

/*
 * Writes the Mute parameter, which has its own element name but shares the bool class ID and
 * switch values with Bypass.
 */
#include "Import/Params/MuteParamObject.h"

#include "Import/Params/AudioObjectLayouts.h"

namespace TessAAFImport {

MuteParamObject::MuteParamObject(ProjectDocument& importer) : ProjectObject(importer)
{
    ObjectXml::Element* e = WriteHeader(importer, u"AudioComponentParam_Mute", kAudioBoolParamClassID, u"7");
    WriteAudioSwitchParamValues(e, u"Mute");
}

} // namespace TessAAFImport

/*
 * Writes the Rotation slider with bounds of -32768.0 to 32767.0. It passes control type 3, where
 * the opacity, percentage and scale sliders pass 2.
 */
#include "Import/Params/RotationParamObject.h"

#include "Import/Params/VideoObjectLayouts.h"
#include "Model/KeyframeList.h"

namespace TessAAFImport {

using namespace ObjectXml;

RotationParamObject::RotationParamObject(ProjectDocument& importer, const KeyframeList* list) : ProjectObject(importer)
{
    Element* e = WriteHeader(importer, u"VideoComponentParam", kSliderParamClassID, u"7");
    WriteVideoParamValues(e, SliderFromList(u"Rotation", list, u"-32768.0", u"32767.0", u"3"));
}

} // namespace TessAAFImport

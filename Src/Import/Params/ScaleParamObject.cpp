/*
 * Writes a scale slider under the name given by the caller, built like the percentage slider but
 * with an upper bound of 600.0.
 */
#include "Import/Params/ScaleParamObject.h"

#include "Import/Params/VideoObjectLayouts.h"
#include "Model/KeyframeList.h"

namespace TessAAFImport {

using namespace ObjectXml;

ScaleParamObject::ScaleParamObject(ProjectDocument& importer, TextView name, const KeyframeList* list) : ProjectObject(importer)
{
    Element* e = WriteHeader(importer, u"VideoComponentParam", kSliderParamClassID, u"7");
    WriteVideoParamValues(e, SliderFromList(name, list, u"0.0", u"600.0", u"2"));
}

} // namespace TessAAFImport

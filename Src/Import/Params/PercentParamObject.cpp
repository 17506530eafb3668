/*
 * Writes a slider parameter limited to 0.0 to 100.0, where the caller chooses only the name and
 * the keyframe list.
 */
#include "Import/Params/PercentParamObject.h"

#include "Import/Params/VideoObjectLayouts.h"
#include "Model/KeyframeList.h"

namespace TessAAFImport {

using namespace ObjectXml;

PercentParamObject::PercentParamObject(ProjectDocument& importer, TextView name, const KeyframeList* list) : ProjectObject(importer)
{
    Element* e = WriteHeader(importer, u"VideoComponentParam", kSliderParamClassID, u"7");
    WriteVideoParamValues(e, SliderFromList(name, list, u"0.0", u"100.0", u"2"));
}

} // namespace TessAAFImport

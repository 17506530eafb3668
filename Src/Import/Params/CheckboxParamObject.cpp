#include "Import/Params/CheckboxParamObject.h"

#include "Import/Params/VideoObjectLayouts.h"

namespace TessAAFImport {

using namespace ObjectXml;

CheckboxParamObject::CheckboxParamObject(ProjectDocument& importer, TextView value) : ProjectObject(importer)
{
    Element* e = WriteHeader(importer, u"VideoComponentParam", kCheckboxParamClassID, u"7");
    VideoParamLayout p;
    p.lowerBound = u"false";
    p.upperBound = u"true";
    // CurrentValue is "false" even when the start keyframe holds "true".
    p.currentValue = u"false";
    p.startKeyframe = StartKeyframeText(value);
    p.controlType = u"4";
    WriteVideoParamValues(e, p);
}

} // namespace TessAAFImport

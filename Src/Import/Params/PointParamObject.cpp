/*
 * Writes a point parameter from a keyframe list, with 0.5:0.5 passed along for the start keyframe.
 * The current value and control type are not set here because WritePointParamValues writes them as
 * constants.
 */
#include "Import/Params/PointParamObject.h"

#include "Import/Params/VideoObjectLayouts.h"
#include "Model/KeyframeList.h"

namespace TessAAFImport {

using namespace ObjectXml;

PointParamObject::PointParamObject(ProjectDocument& importer, const KeyframeList* list, TextView name) : ProjectObject(importer)
{
    Element* e = WriteHeader(importer, u"PointComponentParam", kPointParamClassID, u"3");
    PointParamLayout p;
    p.name = Text(name);
    p.keyframes = ListKeyframesText(list);
    p.startKeyframe = ListStartKeyframeText(list, u"0.5:0.5", u"Point");
    p.timeVarying = ListIsTimed(list);
    WritePointParamValues(e, p);
}

} // namespace TessAAFImport

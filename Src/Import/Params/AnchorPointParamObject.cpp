/*
 * Writes the anchor point parameter with a constant start value, using the shared point parameter
 * layout.
 */
#include "Import/Params/AnchorPointParamObject.h"

#include "Import/Params/VideoObjectLayouts.h"

namespace TessAAFImport {

using namespace ObjectXml;

AnchorPointParamObject::AnchorPointParamObject(ProjectDocument& importer) : ProjectObject(importer)
{
    Element* e = WriteHeader(importer, u"PointComponentParam", kPointParamClassID, u"3");
    PointParamLayout p;
    p.name = u"Anchor Point";
    // The start keyframe is the only source of the position, 0.5 on both axes.
    p.startKeyframe = StartKeyframeText(u"0.5:0.5", u"Point");
    WritePointParamValues(e, p);
}

} // namespace TessAAFImport

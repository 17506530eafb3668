/*
 * Writes one ArbVideoComponentParam element with fixed content. All the work is done in the
 * constructor, which reads no layer or keyframe list, so the object ID from WriteHeader is the
 * only part that can differ between instances.
 */
#include "Import/Params/ArbParamObject.h"

#include "Import/Params/VideoObjectLayouts.h"

namespace TessAAFImport {

using namespace ObjectXml;

ArbParamObject::ArbParamObject(ProjectDocument& importer) : ProjectObject(importer)
{
    Element* e = WriteHeader(importer, u"ArbVideoComponentParam", u"313e54d4-6903-49ad-b0bf-8262cdd10f4e", u"2");
    Empty(e, u"Name");
    Level(e, u"Node", u"1");
    Value(e, u"IsLocked", u"false");
    Empty(e, u"UnitsString");
    Value(e, u"ParameterControlType", u"9");
    Value(e, u"KeyframeSetSize", u"0");
    Value(e, u"DiscontinuousInterpolate", u"false");
    Value(e, u"IsTimeVarying", u"false");
    Value(e, u"StartKeyframePosition", Int(kStartKeyframeTime));
}

} // namespace TessAAFImport

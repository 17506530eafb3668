#include "Import/MotionFilterObject.h"

#include "Import/AnchorPointParamObject.h"
#include "Import/CheckboxParamObject.h"
#include "Import/PointParamObject.h"
#include "Import/RotationParamObject.h"
#include "Import/ScaleParamObject.h"
#include "Import/VideoObjectLayouts.h"
#include "Model/KeyframeList.h"
#include "Model/TessAAFLayer.h"

namespace TessAAFImport {

using namespace ObjectXml;

bool MotionFilterObject::IsUniformScale(const KeyframeList* scaleX, const KeyframeList* scaleY)
{
    if (!scaleX || !scaleY || ListIsTimed(scaleX) || ListIsTimed(scaleY))
        return false;
    return ListStartValue(scaleX) == ListStartValue(scaleY);
}

MotionFilterObject::MotionFilterObject(ProjectDocument& importer, TessAAF::Layer& layer) : ProjectObject(importer)
{
    Element* e = WriteHeader(importer, u"VideoFilterComponent", kVideoFilterClassID, u"6");
    // The parameters are temporaries; their elements stay.
    const Text anchor = AnchorPointParamObject(importer).GetObjectID();
    const bool uniform = IsUniformScale(layer.GetScaleXKeyframes(), layer.GetScaleYKeyframes());
    Text scale;
    Text scaleWidth;
    if (uniform) {
        scale = ScaleParamObject(importer, u"Scale", layer.GetScaleXKeyframes()).GetObjectID();
        scaleWidth = ScaleParamObject(importer, u"Scale Width", layer.GetScaleXKeyframes()).GetObjectID();
    } else {
        scale = ScaleParamObject(importer, u"Scale Height", layer.GetScaleYKeyframes()).GetObjectID();
        scaleWidth = ScaleParamObject(importer, u"Scale Width", layer.GetScaleXKeyframes()).GetObjectID();
    }
    const Text checkbox = CheckboxParamObject(importer, uniform ? u"true" : u"false").GetObjectID();
    const Text rotation = RotationParamObject(importer, layer.GetRotationKeyframes()).GetObjectID();
    const Text position = PointParamObject(importer, layer.GetPositionKeyframes(), u"Position").GetObjectID();

    WriteVideoComponent(e, u"2", {anchor, scale, scaleWidth, checkbox, rotation, position},
                        {position, scale, scaleWidth, checkbox, rotation, anchor}, true, u"Motion");
    Value(e, u"MatchName", u"ZJ.QRVX Motion");
    Value(e, u"SequenceID", Int(importer.GetSequenceNumber()));
    Value(e, u"VideoFilterType", u"2");
}

} // namespace TessAAFImport

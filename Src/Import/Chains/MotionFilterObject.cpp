/*
 * Turns a layer's motion keyframe lists into parameter objects and writes a video filter component
 * that refers to them by ID. The scale lists are compared first, because the result decides the
 * names and sources of the two scale parameters as well as the checkbox value. The parameter IDs
 * are then placed by their Motion index and handed to the component writer.
 */
#include "Import/Chains/MotionFilterObject.h"

#include "Import/Params/AnchorPointParamObject.h"
#include "Import/Params/CheckboxParamObject.h"
#include "Import/Params/PointParamObject.h"
#include "Import/Params/RotationParamObject.h"
#include "Import/Params/ScaleParamObject.h"
#include "Import/Params/VideoObjectLayouts.h"
#include "Model/EffectDefinitions.h"
#include "Model/KeyframeList.h"
#include "Model/TessAAFLayer.h"

namespace TessAAFImport {

using namespace ObjectXml;

bool MotionFilterObject::IsUniformScale(const KeyframeList* scaleX, const KeyframeList* scaleY)
{
    // A missing list counts as not uniform, and so does any timed list, even if both axes carry
    // the same curve.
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
        // Both parameters read the X list here; the Y list has the same start value and no timed
        // keyframes, so nothing is lost.
        scale = ScaleParamObject(importer, u"Scale", layer.GetScaleXKeyframes()).GetObjectID();
        scaleWidth = ScaleParamObject(importer, u"Scale Width", layer.GetScaleXKeyframes()).GetObjectID();
    } else {
        // Without uniform scale, the Scale slot holds the height, taken from the Y list.
        scale = ScaleParamObject(importer, u"Scale Height", layer.GetScaleYKeyframes()).GetObjectID();
        scaleWidth = ScaleParamObject(importer, u"Scale Width", layer.GetScaleXKeyframes()).GetObjectID();
    }
    const Text checkbox = CheckboxParamObject(importer, uniform ? u"true" : u"false").GetObjectID();
    const Text rotation = RotationParamObject(importer, layer.GetRotationKeyframes()).GetObjectID();
    const Text position = PointParamObject(importer, layer.GetPositionKeyframes(), u"Position").GetObjectID();

    namespace Motion = EffectDefs::Motion;
    // Slots are filled by index, so the order of creation above does not matter for them. The
    // child list passed below has its own order, starting with the anchor.
    std::vector<Text> params(Motion::kParamCount);
    params[Motion::kPosition] = position;
    params[Motion::kScale] = scale;
    params[Motion::kScaleWidth] = scaleWidth;
    params[Motion::kUniformScale] = checkbox;
    params[Motion::kRotation] = rotation;
    params[Motion::kAnchorPoint] = anchor;
    WriteVideoComponent(e, u"2", {anchor, scale, scaleWidth, checkbox, rotation, position}, params, true,
                        Motion::kHost.displayName);
    Value(e, u"MatchName", Motion::kHost.matchName);
    Value(e, u"SequenceID", Int(importer.GetSequenceNumber()));
    Value(e, u"VideoFilterType", u"2");
}

} // namespace TessAAFImport

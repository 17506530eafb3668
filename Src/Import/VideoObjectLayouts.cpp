/*
 * Writes the XML of video effect components and their parameters in a fixed element order.
 * WriteVideoComponent builds the component and hands back its open lists, the two parameter
 * writers fill in a parameter element from a layout, and SliderFromList prepares such a layout
 * from a keyframe list. Callers therefore build the layout first and write it afterwards.
 */
#include "Import/VideoObjectLayouts.h"

#include "Model/KeyframeList.h"

namespace TessAAFImport {

using namespace ObjectXml;

// Returns the component element together with its child and parameter lists, so that a caller can
// append further references after the given ones. Those lists keep their place before the elements
// written later.
VideoComponentLevel WriteVideoComponent(Element* element, TextView id, const std::vector<Text>& children,
                                        const std::vector<Text>& params, bool intrinsic, TextView displayName)
{
    VideoComponentLevel level;
    level.component = Level(element, u"Component", u"3");
    Value(level.component, u"ID", id);
    Element* node = Level(level.component, u"Node", u"1");
    level.children = Level(node, u"Children", u"1");
    for (const Text& child : children)
        ListRef(level.children, u"Child", child);
    Value(level.component, u"Bypass", u"false");
    level.params = Level(level.component, u"Params", u"1");
    for (const Text& param : params)
        ListRef(level.params, u"Param", param);
    Value(level.component, u"Intrinsic", Bool(intrinsic));
    Value(level.component, u"DisplayName", displayName);
    return level;
}

void WriteVideoParamValues(Element* element, const VideoParamLayout& layout)
{
    // A missing name or keyframe text still produces its element, only empty, so the sequence of
    // elements is the same for every parameter.
    if (layout.name)
        Value(element, u"Name", *layout.name);
    else
        Empty(element, u"Name");
    Level(element, u"Node", u"1");
    Value(element, u"IsLocked", u"false");
    if (layout.keyframes)
        Value(element, u"Keyframes", *layout.keyframes);
    else
        Empty(element, u"Keyframes");
    Value(element, u"LowerBound", layout.lowerBound);
    Value(element, u"UpperBound", layout.upperBound);
    Value(element, u"CurrentValue", layout.currentValue);
    Value(element, u"RangeLocked", u"false");
    Empty(element, u"UnitsString");
    Value(element, u"StartKeyframe", layout.startKeyframe);
    Value(element, u"ParameterControlType", layout.controlType);
    Value(element, u"DiscontinuousInterpolate", u"false");
    Value(element, u"IsTimeVarying", Bool(layout.timeVarying));
}

// Point parameters have no bounds or range lock, and their control type is fixed at 6.
void WritePointParamValues(Element* element, const PointParamLayout& layout)
{
    Value(element, u"Name", layout.name);
    Level(element, u"Node", u"1");
    Value(element, u"IsLocked", u"false");
    if (layout.keyframes)
        Value(element, u"Keyframes", *layout.keyframes);
    else
        Empty(element, u"Keyframes");
    // The current value is a constant; a layout's own values reach the output through the keyframe
    // and start keyframe texts.
    Value(element, u"CurrentValue", u"0,0");
    Empty(element, u"UnitsString");
    Value(element, u"StartKeyframe", layout.startKeyframe);
    Value(element, u"ParameterControlType", u"6");
    Value(element, u"DiscontinuousInterpolate", u"false");
    Value(element, u"IsTimeVarying", Bool(layout.timeVarying));
}

// Takes the keyframes, the start keyframe and the time-varying flag from the same list, so the
// three agree. The current value stays 0.0 whatever the list holds, and 0.0 is also passed along
// as the fallback for the start keyframe.
VideoParamLayout SliderFromList(TextView name, const KeyframeList* list, TextView lowerBound,
                                TextView upperBound, TextView controlType)
{
    VideoParamLayout p;
    p.name = Text(name);
    p.keyframes = ListKeyframesText(list);
    p.lowerBound = Text(lowerBound);
    p.upperBound = Text(upperBound);
    p.currentValue = u"0.0";
    p.startKeyframe = ListStartKeyframeText(list, u"0.0");
    p.controlType = Text(controlType);
    p.timeVarying = ListIsTimed(list);
    return p;
}

} // namespace TessAAFImport

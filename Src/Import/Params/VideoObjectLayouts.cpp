/*
 * Builds the child elements that video filter components and video parameters have in common. A
 * parameter object fills a layout, directly or through SliderFromList, and one of the two value
 * writers adds a shared head, its own middle part and the tail from WriteParamTail. Nothing is
 * kept between calls.
 */
#include "Import/Params/VideoObjectLayouts.h"

#include "Model/KeyframeList.h"

namespace TessAAFImport {

using namespace ObjectXml;

namespace {

// The children that end a video or point parameter element.
void WriteParamTail(Element* element, TextView startKeyframe, TextView controlType, bool timeVarying)
{
    Empty(element, u"UnitsString");
    Value(element, u"StartKeyframe", startKeyframe);
    Value(element, u"ParameterControlType", controlType);
    Value(element, u"DiscontinuousInterpolate", u"false");
    Value(element, u"IsTimeVarying", Bool(timeVarying));
}

} // namespace

VideoComponentLevel WriteVideoComponent(Element* element, TextView id, const std::vector<Text>& children,
                                        const std::vector<Text>& params, bool intrinsic, TextView displayName)
{
    VideoComponentLevel level;
    level.component = Level(element, u"Component", u"3");
    Value(level.component, u"ID", id);
    Element* node = Level(level.component, u"Node", u"1");
    // Children and Params are created even when both lists are empty, unlike in
    // WriteAudioComponent, so that a filter adding its parameters later has containers to append
    // to.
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
    WriteParamHead(element, layout.name, layout.keyframes);
    Value(element, u"LowerBound", layout.lowerBound);
    Value(element, u"UpperBound", layout.upperBound);
    Value(element, u"CurrentValue", layout.currentValue);
    Value(element, u"RangeLocked", u"false");
    WriteParamTail(element, layout.startKeyframe, layout.controlType, layout.timeVarying);
}

void WritePointParamValues(Element* element, const PointParamLayout& layout)
{
    WriteParamHead(element, layout.name, layout.keyframes);
    // A constant, whatever the keyframes hold. The bounds and RangeLocked, which the video writer
    // adds around this value, are not part of a point parameter.
    Value(element, u"CurrentValue", u"0,0");
    WriteParamTail(element, layout.startKeyframe, u"6", layout.timeVarying);
}

VideoParamLayout SliderFromList(TextView name, const KeyframeList* list, TextView lowerBound,
                                TextView upperBound, TextView controlType)
{
    VideoParamLayout p;
    p.name = Text(name);
    p.keyframes = ListKeyframesText(list);
    p.lowerBound = Text(lowerBound);
    p.upperBound = Text(upperBound);
    // A list that starts at 50.0 still gives 0.0 here, since its values go only into the keyframe
    // texts. ControlParamObject differs: it takes the first timed value of its list.
    p.currentValue = u"0.0";
    p.startKeyframe = ListStartKeyframeText(list, u"0.0");
    p.controlType = Text(controlType);
    p.timeVarying = ListIsTimed(list);
    return p;
}

} // namespace TessAAFImport

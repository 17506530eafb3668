/*
 * Appends the child elements that audio components, pan processors and audio parameters have in
 * common. Callers fill a layout struct, and the writers turn it into elements in the order of
 * their calls. WritePanProcessor goes through WriteAudioComponent and WriteAudioSwitchParamValues
 * through WriteAudioParamValues, so a change to either shared writer reaches both kinds of caller.
 */
#include "Import/Params/AudioObjectLayouts.h"

namespace TessAAFImport {

using namespace ObjectXml;

Element* WriteAudioComponent(Element* parent, const AudioComponentLayout& layout)
{
    Element* audio = Level(parent, u"AudioComponent", u"1");
    Element* component = Level(audio, u"Component", u"3");
    Value(component, u"ID", layout.id);
    Element* node = Level(component, u"Node", u"1");
    // One filled list is enough to write both containers: with one child and no params, Params
    // still appears, as an empty level.
    const bool hasParams = !layout.children.empty() || !layout.params.empty();
    if (hasParams) {
        Element* children = Level(node, u"Children", u"1");
        for (const Text& id : layout.children)
            ListRef(children, u"Child", id);
    }
    Value(component, u"Bypass", u"false");
    if (hasParams) {
        Element* params = Level(component, u"Params", u"1");
        for (const Text& id : layout.params)
            ListRef(params, u"Param", id);
    }
    Value(component, u"Intrinsic", Bool(layout.intrinsic));
    ValueOrEmpty(component, u"DisplayName", layout.displayName);
    Value(audio, u"FrameRate", layout.frameRate);
    Value(audio, u"ChannelType", layout.channelType);
    Value(audio, u"AudioComponentType", layout.componentType);
    // The outer AudioComponent level is returned, not the inner Component, so whatever a caller
    // appends to it follows AudioComponentType.
    return audio;
}

void WritePanProcessor(Element* element, const Text& frameRate, TextView inputType, TextView channelType,
                       TextView outputType, const Text& paramID)
{
    Element* pan = Level(element, u"PanProcessor", u"1");
    Value(pan, u"InputChannelType", inputType);
    AudioComponentLayout c;
    c.id = u"4294967280";
    // The same ID goes into both lists. An empty paramID leaves both empty, which drops Children
    // and Params from the component.
    if (!paramID.empty()) {
        c.children = {paramID};
        c.params = {paramID};
    }
    c.frameRate = frameRate;
    c.channelType = Text(channelType);
    c.componentType = u"0";
    WriteAudioComponent(pan, c);
    Value(pan, u"OutputChannelType", outputType);
}

void WriteAudioParamValues(Element* element, const AudioParamLayout& layout)
{
    WriteParamHead(element, layout.name, layout.keyframes);
    Value(element, u"Timestamp", u"0");
    Value(element, u"IsInverted", Bool(layout.isInverted));
    Value(element, u"LowerBound", layout.lowerBound);
    Value(element, u"UpperBound", layout.upperBound);
    Value(element, u"CurrentValue", layout.currentValue);
    Value(element, u"RangeLocked", Bool(layout.rangeLocked));
    ValueOrEmpty(element, u"UnitsString", layout.unitsString);
    Value(element, u"StartKeyframe", layout.startKeyframe);
    Value(element, u"ParameterControlType", layout.controlType);
    Value(element, u"IsTimeVarying", Bool(layout.timeVarying));
}

void WriteAudioSwitchParamValues(Element* element, TextView name)
{
    AudioParamLayout p;
    p.name = Text(name);
    p.lowerBound = u"false";
    p.upperBound = u"true";
    p.currentValue = u"false";
    // The start keyframe is built from the same "false" as the current value, so change the two
    // together. Keyframes and units stay unset and are written empty.
    p.startKeyframe = StartKeyframeText(u"false");
    p.controlType = u"4";
    p.timeVarying = true;
    WriteAudioParamValues(element, p);
}

} // namespace TessAAFImport

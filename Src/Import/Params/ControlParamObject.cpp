/*
 * Writes a video parameter whose class ID, bounds and default value are looked up by control type.
 * A keyframe list, when given, supplies the keyframes, the start keyframe and the time-varying
 * flag. Without one, the parameter keeps the default from the table and is not time-varying.
 */
#include "Import/Params/ControlParamObject.h"

#include "Import/Params/VideoObjectLayouts.h"
#include "Model/KeyframeList.h"

namespace TessAAFImport {

using namespace ObjectXml;

namespace {

struct ControlType {
    uint32_t type;
    const char16_t* classID;
    const char16_t* lowerBound;
    const char16_t* upperBound;
    const char16_t* defaultValue;
};

constexpr ControlType kControlTypes[] = {
    {2, u"fe47129e-6c94-4fc0-95d5-c056a517aaf3", u"0.0", u"100.0", u"0.0"},
    {4, u"cc12343e-f113-4d3b-ae05-b287db77d461", u"false", u"true", u"false"},
    {5, u"0fde4e9f-f895-4ba3-b0fe-9a6feafda583", u"0", u"18446744073709551615", u"0"},
    {7, u"6e02e8bb-2569-46b2-8ab1-4ab11c43e9c8", u"0", u"2", u"0"},
};

// Only the four types above are used; any other takes the slider's class and bounds.
const ControlType& FindControlType(uint32_t type)
{
    for (const ControlType& c : kControlTypes)
        if (c.type == type)
            return c;
    // The fallback is chosen by position, so the slider row must stay first in the table.
    return kControlTypes[0];
}

} // namespace

ControlParamObject::ControlParamObject(ProjectDocument& importer, uint32_t controlType, std::u16string_view name,
                                       const KeyframeList* list)
    : ProjectObject(importer)
{
    const ControlType& type = FindControlType(controlType);
    Element* e = WriteHeader(importer, u"VideoComponentParam", type.classID, u"7");
    VideoParamLayout p;
    p.name = Text(name);
    p.lowerBound = type.lowerBound;
    p.upperBound = type.upperBound;
    p.currentValue = type.defaultValue;
    if (list) {
        p.keyframes = ListKeyframesText(list);
        // When the list yields no timed value, the default set above stays in place.
        if (const Text* first = ListFirstTimedValue(list))
            p.currentValue = *first;
        p.startKeyframe = ListStartKeyframeText(list, type.defaultValue);
        p.timeVarying = ListIsTimed(list);
    } else {
        p.startKeyframe = StartKeyframeText(p.currentValue);
    }
    // The caller's number is written, not the one from the row found: an unlisted 9 is written as
    // 9, with the class and the 0.0 to 100.0 bounds of type 2.
    p.controlType = UInt(controlType);
    WriteVideoParamValues(e, p);
}

} // namespace TessAAFImport

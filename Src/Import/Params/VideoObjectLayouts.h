// The element layouts that the video filter components and video parameters share.
#pragma once
#include <optional>
#include <vector>

#include "Import/Objects/ImportObjectHelpers.h"

class KeyframeList;

namespace TessAAFImport {

inline constexpr char16_t kVideoFilterClassID[] = u"d10da199-beea-4dd1-b941-ed3a78766d50";
inline constexpr char16_t kSliderParamClassID[] = u"fe47129e-6c94-4fc0-95d5-c056a517aaf3";
inline constexpr char16_t kCheckboxParamClassID[] = u"cc12343e-f113-4d3b-ae05-b287db77d461";
inline constexpr char16_t kPointParamClassID[] = u"ca81d347-309b-44d2-acc7-1c572efb973c";

// The "Component" (Version 3) level of a "VideoFilterComponent". Returns it; the Children and
// Params containers are handed out for filters that add their parameters afterwards.
struct VideoComponentLevel {
    ObjectXml::Element* component = nullptr;
    ObjectXml::Element* children = nullptr;
    ObjectXml::Element* params = nullptr;
};
VideoComponentLevel WriteVideoComponent(ObjectXml::Element* element, ObjectXml::TextView id,
                                        const std::vector<ObjectXml::Text>& children,
                                        const std::vector<ObjectXml::Text>& params, bool intrinsic,
                                        ObjectXml::TextView displayName);

// The values of a "VideoComponentParam" (slider, checkbox and the other control types).
struct VideoParamLayout {
    std::optional<ObjectXml::Text> name;       // none: written empty
    std::optional<ObjectXml::Text> keyframes;  // none: written empty
    ObjectXml::Text lowerBound;
    ObjectXml::Text upperBound;
    ObjectXml::Text currentValue;
    ObjectXml::Text startKeyframe;
    ObjectXml::Text controlType;
    bool timeVarying = false;
};
void WriteVideoParamValues(ObjectXml::Element* element, const VideoParamLayout& layout);

// The values of a "PointComponentParam".
struct PointParamLayout {
    ObjectXml::Text name;
    std::optional<ObjectXml::Text> keyframes;  // none: written empty
    ObjectXml::Text startKeyframe;
    bool timeVarying = false;
};
void WritePointParamValues(ObjectXml::Element* element, const PointParamLayout& layout);

// A slider parameter whose values come from a keyframe list ("Keyframes" always a text node,
// "CurrentValue" "0.0", "RangeLocked" "false").
VideoParamLayout SliderFromList(ObjectXml::TextView name, const KeyframeList* list,
                                ObjectXml::TextView lowerBound, ObjectXml::TextView upperBound,
                                ObjectXml::TextView controlType);

} // namespace TessAAFImport

// The element layouts that every audio component and every audio parameter shares.
#pragma once
#include <optional>
#include <vector>

#include "Import/Objects/ImportObjectHelpers.h"

namespace TessAAFImport {

// The "AudioComponent" level of a fader, meter, pan processor or volume filter.
struct AudioComponentLayout {
    ObjectXml::Text id;                      // component ID
    std::vector<ObjectXml::Text> children;   // parameter ObjectIDs in Children order
    std::vector<ObjectXml::Text> params;     // parameter ObjectIDs in Params order
    bool intrinsic = false;
    std::optional<ObjectXml::Text> displayName;  // none: written empty
    ObjectXml::Text frameRate;
    ObjectXml::Text channelType;
    ObjectXml::Text componentType;
};

// Appends the "AudioComponent" (Version 1) level to the parent. Children and Params are written
// only when the component has parameters.
ObjectXml::Element* WriteAudioComponent(ObjectXml::Element* parent, const AudioComponentLayout& layout);

// The "PanProcessor" level of a pan processor element: input type, the component (ID
// "4294967280") with its one parameter or none, output type.
void WritePanProcessor(ObjectXml::Element* element, const ObjectXml::Text& frameRate, ObjectXml::TextView inputType,
                       ObjectXml::TextView channelType, ObjectXml::TextView outputType,
                       const ObjectXml::Text& paramID);

// The values of one audio parameter element ("AudioComponentParam", "AudioComponentParam_Mute",
// "AudioComponentParam_Volume").
struct AudioParamLayout {
    ObjectXml::Text name;
    std::optional<ObjectXml::Text> keyframes;    // none: written empty
    bool isInverted = false;
    ObjectXml::Text lowerBound;
    ObjectXml::Text upperBound;
    ObjectXml::Text currentValue;
    bool rangeLocked = false;
    std::optional<ObjectXml::Text> unitsString;  // none: written empty
    ObjectXml::Text startKeyframe;
    ObjectXml::Text controlType;
    bool timeVarying = false;
};

inline constexpr char16_t kAudioBoolParamClassID[] = u"32657501-3aa4-445f-a49b-d09ecb9fa1ae";
inline constexpr char16_t kAudioFloatParamClassID[] = u"a714635e-a628-4b27-9d59-77eba47dbc1a";

// Writes the children of an audio parameter element, in their fixed order.
void WriteAudioParamValues(ObjectXml::Element* element, const AudioParamLayout& layout);
// The values of an audio switch ("Bypass", "Mute"): "false" to "true", off, time-varying.
void WriteAudioSwitchParamValues(ObjectXml::Element* element, ObjectXml::TextView name);

} // namespace TessAAFImport

// Small shared pieces of the audio and video object writers: the element-writing shorthands, the
// fixed texts, the tick-rate texts, keyframe-list texts, and the reading of AAF effect
// parameters (rational values, effects and parameters by definition id).
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "ProjectXml/XmlTree.h"
#include "Model/AAFTypes.h"
#include "Model/TimeConversion.h"
#include "Platform/kvoString.h"

class KeyframeList;

namespace AAF {
class ConstantParam;
class ControlPoint;
class Effect;
class Param;
}
namespace AAF {
class AAFBase;
}
namespace TessAAF {
class Composition;
}

namespace TessAAFImport {

class ProjectDocument;

// The project format (frame rate, audio sample rate, frame size, pixel aspect ratio) of the
// import: the importer is both the project document and the AAF reader, whose format it is. A
// document that is not part of a reader has the reader's default format.
const AAF::AAFBase& ImportFormat(const ProjectDocument& document);

namespace ObjectXml {

using Text = kvocore::UTF16String;
using TextView = std::u16string_view;
using Element = XmlUtils::Element;

inline constexpr char16_t kAudioMediaType[] = u"80b8e3d5-6dca-4195-aefb-cb5f407ab009";
inline constexpr char16_t kVideoMediaType[] = u"228cda18-3625-4d2d-951e-348879e4ed93";
// Time of the start keyframe that carries a static value (minus 100 hours).
inline constexpr int64_t kStartKeyframeTime = kStartKeyframeTicks;

// A value child holding a text node (also for an empty text).
Element* Value(Element* parent, TextView name, TextView text);
// A child written empty: no text node.
Element* Empty(Element* parent, TextView name);
// A value child when there is a text, else an empty child.
Element* ValueOrEmpty(Element* parent, TextView name, const std::optional<Text>& text);
// A versioned level (or list container) without text.
Element* Level(Element* parent, TextView name, TextView version);
// A single reference; "ObjectRef" is set only when the id is not empty.
Element* Ref(Element* parent, TextView name, TextView id);
// A list entry with "Index" (element children before it) and "ObjectRef".
Element* ListRef(Element* parent, TextView name, TextView id);

Text Int(int64_t value);
Text UInt(uint32_t value);
Text Bool(bool value);
// "%f" text, six decimals.
Text Double(double value);
// "0,0,%d,%d" and "%d,%d".
Text FrameRectText(int64_t width, int64_t height);
Text RatioText(int64_t numerator, int64_t denominator);
// Decimal ticks of one sample of the importer's audio rate ("5292000" at 48000 Hz).
Text SampleTicks(const ProjectDocument& importer);

// The children every parameter element starts with: "Name", "Node", "IsLocked" and "Keyframes"
// (a name or keyframes of none written empty).
void WriteParamHead(Element* element, const std::optional<Text>& name, const std::optional<Text>& keyframes);

// The values that close a track's "Track" level: "Index", "IsMuted", "IsLocked", "MediaType".
void WriteTrackState(Element* track, TextView index, TextView mediaType);
// A clip track's "ClipItems" or "TransitionItems" (Version 3) level with its "Index" and
// "MediaType".
Element* TrackItemsLevel(Element* clipTrack, TextView name, uint32_t trackIndex, TextView mediaType);

// Encoded text of a keyframe at the start time with the value (and the kind, if any).
Text StartKeyframeText(TextView value, TextView kind = {});

} // namespace ObjectXml

// The "ObjectRef" of the named child of an object element (the stream a media refers to, for
// example); empty when the object or the child is missing.
ObjectXml::Text ObjectRefOf(ProjectDocument& document, const ObjectXml::Text& objectID, ObjectXml::TextView child);
// The track group of the given media type that a "Sequence" element lists in its TrackGroups;
// empty when there is none.
ObjectXml::Text SequenceTrackGroup(ProjectDocument& document, const ObjectXml::Text& sequenceID,
                                   ObjectXml::TextView mediaType);

// Texts of keyframe lists as parameters write them. A missing list (a layer whose default
// parameters were never made) reads as a list holding only the given start value.
ObjectXml::Text ListKeyframesText(const KeyframeList* list);
ObjectXml::Text ListStartKeyframeText(const KeyframeList* list, ObjectXml::TextView defaultValue,
                                      ObjectXml::TextView kind = {});
// The start keyframe's value text (empty for a missing list).
ObjectXml::Text ListStartValue(const KeyframeList* list);
// Whether the list holds keyframes after its start keyframe.
bool ListIsTimed(const KeyframeList* list);
// The value text of the first timed keyframe, or null.
const ObjectXml::Text* ListFirstTimedValue(const KeyframeList* list);

// The first effect of the list with the operation id, or null.
const AAF::Effect* FirstEffect(const std::vector<AAF::Effect*>& effects, const AUID& operationID);
// The first parameter of the effect with the definition id, or null.
const AAF::Param* FirstParam(const AAF::Effect& effect, const AUID& parameterID);

// A rational value held in the first 8 bytes of a value (numerator, then denominator, in machine
// byte order), as a double. A value shorter than 8 bytes or a zero denominator gives none, so
// callers keep their default instead of writing "inf" or "nan" or reading past the value.
std::optional<double> RationalValue(const uint8_t* bytes, uint32_t size);
std::optional<double> RationalValue(const AAF::ConstantParam& param);
std::optional<double> RationalValue(const AAF::ControlPoint& point);
// A rational as a double; none for a zero denominator.
std::optional<double> RationalFraction(const Rational& rational);

// A warning about an effect on a whole track (position 0): "@0" the effect's name, "@1" the
// sequence name, "@2" the track number from 1, "@3" 0, "@4" the timecode text of 0.
// A position in ticks as the composition's frames, the unit the warnings show.
int64_t CompositionFrames(const TessAAF::Composition& composition, int64_t ticks);
void AppendTrackEffectWarning(const char* key, const AAF::Effect& effect, const TessAAF::Composition& composition,
                              uint32_t trackIndex);

} // namespace TessAAFImport

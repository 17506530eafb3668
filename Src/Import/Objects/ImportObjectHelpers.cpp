#include "Import/Objects/ImportObjectHelpers.h"


#include "Core/ConversionLog.h"
#include "Import/Run/ProjectDocument.h"
#include "ProjectXml/XmlUtils.h"
#include "Model/AAFBase.h"
#include "Model/AAFConstantParam.h"
#include "Model/AAFControlPoint.h"
#include "Model/AAFEffect.h"
#include "Model/AAFParam.h"
#include "Model/KeyframeList.h"
#include "Model/ParamValueCodec.h"
#include "Model/TessAAFComposition.h"
#include "Model/TextFormat.h"
#include "Model/TimeConversion.h"

namespace TessAAFImport {

namespace {
struct DefaultFormat : AAF::AAFBase {
    DefaultFormat() : AAF::AAFBase(kvocore::UTF16String()) {}
};
} // namespace

const AAF::AAFBase& ImportFormat(const ProjectDocument& document)
{
    if (const auto* format = dynamic_cast<const AAF::AAFBase*>(&document))
        return *format;
    static const DefaultFormat kDefault;
    return kDefault;
}

namespace ObjectXml {

Element* Value(Element* parent, TextView name, TextView text)
{
    return XmlUtils::AppendChildText(parent, name, text);
}

Element* Empty(Element* parent, TextView name)
{
    return XmlUtils::AppendChild(parent, name);
}

Element* ValueOrEmpty(Element* parent, TextView name, const std::optional<Text>& text)
{
    return text ? Value(parent, name, *text) : Empty(parent, name);
}

Element* Level(Element* parent, TextView name, TextView version)
{
    return XmlUtils::AppendVersionedChild(parent, name, version);
}

void WriteTrackState(Element* track, TextView index, TextView mediaType)
{
    Value(track, u"Index", index);
    Value(track, u"IsMuted", u"false");
    Value(track, u"IsLocked", u"false");
    Value(track, u"MediaType", mediaType);
}

Element* TrackItemsLevel(Element* clipTrack, TextView name, uint32_t trackIndex, TextView mediaType)
{
    Element* items = Level(clipTrack, name, u"3");
    Value(items, u"Index", UInt(trackIndex));
    Value(items, u"MediaType", mediaType);
    return items;
}

void WriteParamHead(Element* element, const std::optional<Text>& name, const std::optional<Text>& keyframes)
{
    ValueOrEmpty(element, u"Name", name);
    Level(element, u"Node", u"1");
    Value(element, u"IsLocked", u"false");
    ValueOrEmpty(element, u"Keyframes", keyframes);
}

Element* Ref(Element* parent, TextView name, TextView id)
{
    Element* e = XmlUtils::AppendChild(parent, name);
    if (e && !id.empty())
        e->setAttribute(u"ObjectRef", Text(id).c_str());
    return e;
}

Element* ListRef(Element* parent, TextView name, TextView id)
{
    return XmlUtils::AppendReference(parent, name, id);
}

Text Int(int64_t value)
{
    return Int64ToText(value);
}

Text UInt(uint32_t value)
{
    return UIntToText(value);
}

Text Bool(bool value)
{
    return value ? u"true" : u"false";
}

Text Double(double value)
{
    return DoubleToText(value);
}

Text FrameRectText(int64_t width, int64_t height)
{
    return u"0,0," + Int64ToText(width) + u"," + Int64ToText(height);
}

Text RatioText(int64_t numerator, int64_t denominator)
{
    return Int64ToText(numerator) + u"," + Int64ToText(denominator);
}

Text SampleTicks(const ProjectDocument& importer)
{
    return Int64ToText(RateToTicksPerUnit(ImportFormat(importer).GetAudioSampleRate()));
}

Text StartKeyframeText(TextView value, TextView kind)
{
    return Keyframe(Text(value), kind, kStartKeyframeTime).GetEncodedText();
}

} // namespace ObjectXml

using ObjectXml::Text;
using ObjectXml::TextView;

Text ObjectRefOf(ProjectDocument& document, const Text& objectID, TextView child)
{
    Text id;
    XmlUtils::GetAttribute(XmlUtils::FindChild(document.FindObjectElement(objectID), child), u"ObjectRef", id);
    return id;
}

Text SequenceTrackGroup(ProjectDocument& document, const Text& sequenceID, TextView mediaType)
{
    XmlUtils::Element* groups = XmlUtils::FindChild(document.FindObjectElement(sequenceID), u"TrackGroups");
    for (XmlUtils::Element* g = groups ? groups->getFirstElementChild() : nullptr; g; g = g->getNextElementSibling()) {
        Text first;
        XmlUtils::GetChildText(g, u"First", first);
        if (XmlUtils::ToText(g->getNodeName()) == u"TrackGroup" && first == mediaType) {
            Text id;
            XmlUtils::GetAttribute(XmlUtils::FindChild(g, u"Second"), u"ObjectRef", id);
            return id;
        }
    }
    return Text();
}

Text ListKeyframesText(const KeyframeList* list)
{
    return list ? list->GetKeyframesText() : Text();
}

Text ListStartKeyframeText(const KeyframeList* list, TextView defaultValue, TextView kind)
{
    return list ? list->GetStartKeyframeText() : ObjectXml::StartKeyframeText(defaultValue, kind);
}

Text ListStartValue(const KeyframeList* list)
{
    return list && list->GetStartKeyframe() ? list->GetStartKeyframe()->GetValue() : Text();
}

bool ListIsTimed(const KeyframeList* list)
{
    return list && !list->GetKeyframes().empty();
}

const Text* ListFirstTimedValue(const KeyframeList* list)
{
    if (!ListIsTimed(list) || !list->GetKeyframes().front())
        return nullptr;
    return &list->GetKeyframes().front()->GetValue();
}

const AAF::Effect* FirstEffect(const std::vector<AAF::Effect*>& effects, const AUID& operationID)
{
    for (const AAF::Effect* effect : effects)
        if (effect && effect->GetID() == operationID)
            return effect;
    return nullptr;
}

const AAF::Param* FirstParam(const AAF::Effect& effect, const AUID& parameterID)
{
    for (const AAF::Param* param : effect.GetParams())
        if (param && param->GetParameterDefID() == parameterID)
            return param;
    return nullptr;
}

std::optional<double> RationalValue(const uint8_t* bytes, uint32_t size)
{
    return DecodeRationalValueNumber(bytes, size);
}

std::optional<double> RationalValue(const AAF::ConstantParam& param)
{
    return RationalValue(param.GetValue(), param.GetValueSize());
}

std::optional<double> RationalValue(const AAF::ControlPoint& point)
{
    return RationalValue(point.GetValue(), point.GetValueSize());
}

std::optional<double> RationalFraction(const Rational& rational)
{
    if (rational.denominator == 0)
        return std::nullopt;
    return static_cast<double>(rational.numerator) / static_cast<double>(rational.denominator);
}

int64_t CompositionFrames(const TessAAF::Composition& composition, int64_t ticks)
{
    return TicksToUnits(ticks, composition.GetEditRate());
}

void AppendTrackEffectWarning(const char* key, const AAF::Effect& effect, const TessAAF::Composition& composition,
                              uint32_t trackIndex)
{
    const Text timecode = FramesToTimecodeText(0, composition.GetFrameRate(), composition.IsDropFrame());
    TessAAF::AppendImportTimelineWarning(key, effect.GetName(), composition.GetSequenceName(),
                                         static_cast<int32_t>(trackIndex + 1), 0, timecode);
}

} // namespace TessAAFImport

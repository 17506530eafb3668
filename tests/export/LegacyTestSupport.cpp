/*
 * Writes project objects as XML into a ProjectBuilder and finds and decodes the results in the
 * converted model. The building functions return the new object's id, and a project is put
 * together from the inside out: parameters, then filters, then a chain, whose id goes into a clip.
 * The look-ups return pointers into the exporter's model, valid as long as it lives, or null when
 * nothing matches. RationalOf reads through Rationals and Bytes, which turn a missing parameter
 * into an empty result, so a test can check for absence without a null test.
 */
#include "export/LegacyTestSupport.h"

#include "Core/ConversionLog.h"
#include "Model/AAFTrackItem.h"
#include "Model/TessAAFTransition.h"

namespace ExportTest {
namespace {

// The position in the list becomes the Index attribute, counted from 0, so the caller's order
// decides which parameter or component is which. An empty list gives no elements.
std::string Refs(const char* name, const std::vector<std::string>& ids)
{
    std::string out;
    for (size_t i = 0; i < ids.size(); ++i)
        out += "<" + std::string(name) + " Index=\"" + std::to_string(i) + "\" ObjectRef=\"" + ids[i] + "\"/>";
    return out;
}

} // namespace

std::string Param(ProjectBuilder& b, const std::string& value, const Keys& keys)
{
    // A key at tick 500 with value "20.0" becomes "500,20.0,0,0;". Without keys the Keyframes
    // element stays empty and the static value in StartKeyframe is what counts.
    std::string text;
    for (const auto& [time, v] : keys)
        text += std::to_string(time) + "," + v + ",0,0;";
    return b.AddObject("VideoComponentParam", "<Keyframes>" + text + "</Keyframes><StartKeyframe>-91445760000000000," +
                                                  value + ",0,0;</StartKeyframe>");
}

std::string VideoFilter(ProjectBuilder& b, const std::string& matchName, const std::vector<std::string>& params)
{
    return b.AddObject("VideoFilterComponent", "<Component><Params>" + Refs("Param", params) +
                                                   "</Params></Component><MatchName>" + matchName + "</MatchName>");
}

std::string AudioFilter(ProjectBuilder& b, const std::string& matchName, const std::vector<std::string>& params)
{
    // Audio filters need one more level of nesting than video filters and carry their name in
    // FilterMatchName instead of MatchName.
    return b.AddObject("AudioFilterComponent", "<AudioComponent><Component><Params>" + Refs("Param", params) +
                                                   "</Params></Component></AudioComponent><FilterMatchName>" +
                                                   matchName + "</FilterMatchName>");
}

std::string VideoChain(ProjectBuilder& b, const std::vector<std::string>& components)
{
    return b.AddObject("VideoComponentChain",
                       "<ComponentChain><Components>" + Refs("Component", components) + "</Components></ComponentChain>");
}

std::string AudioChain(ProjectBuilder& b, const std::vector<std::string>& components)
{
    return b.AddObject("AudioComponentChain",
                       "<ComponentChain><Components>" + Refs("Component", components) + "</Components></ComponentChain>");
}

std::string Motion(ProjectBuilder& b, std::string position, std::string scale, std::string width, std::string uniform,
                   std::string rotation)
{
    // The ids are taken by value so that an empty one can be replaced here by a new parameter in
    // the same builder.
    const auto orDefault = [&](std::string& id, const char* value) {
        if (id.empty())
            id = Param(b, value);
    };
    orDefault(position, "0.5:0.5");
    orDefault(scale, "100.0");
    orDefault(width, "100.0");
    orDefault(uniform, "true");
    orDefault(rotation, "0.0");
    // The order is fixed, as Refs numbers the parameters by it: position is 0 and rotation 4. The
    // sixth value is the same in each call.
    return VideoFilter(b, "ZJ.QRVX Motion", {position, scale, width, uniform, rotation, Param(b, "0.5:0.5")});
}

// The item is not tied to any clip by itself: the caller sets the returned id as the tail of the
// outgoing clip and the head of the incoming one.
std::string Dissolve(ProjectBuilder& b, int64_t start, int64_t end)
{
    return b.AddObject("VideoTransitionTrackItem",
                       "<Reverse>false</Reverse><Direction>0</Direction><EndPercent>1.000000</EndPercent>"
                       "<AntiAliasQuality>1</AntiAliasQuality><BorderColor>0,0,0</BorderColor>"
                       "<BorderWidth>0.0</BorderWidth><StartPercent>0.000000</StartPercent>"
                       "<TransitionTrackItem><MatchName>QRVX Cross Dissolve</MatchName><TrackItem><End>" +
                           std::to_string(end) + "</End><Start>" + std::to_string(start) +
                           "</Start></TrackItem><HasIncomingClip>true</HasIncomingClip>"
                           "<HasOutgoingClip>true</HasOutgoingClip></TransitionTrackItem>");
}

std::string LogText() { return kvocore::utility::UTF16ToUTF8(TessAAF::ConversionLog()); }

const TessAAF::Composition* Named(const TessAAFExport::Exporter& e, const std::u16string& name)
{
    for (const auto& c : e.GetCompositions())
        if (c->GetName() == name)
            return c.get();
    return nullptr;
}

std::vector<const TessAAF::Layer*> Layers(const AAF::Track* track)
{
    std::vector<const TessAAF::Layer*> out;
    // Other items, such as transitions, are skipped, so an index into the result counts layers and
    // not the items of the track.
    for (const AAF::TrackItem* item : track->GetItems())
        if (const auto* l = dynamic_cast<const TessAAF::Layer*>(item))
            out.push_back(l);
    return out;
}

std::vector<const AAF::TrackItem*> Transitions(const AAF::Track* track)
{
    std::vector<const AAF::TrackItem*> out;
    for (const AAF::TrackItem* item : track->GetItems())
        if (dynamic_cast<const AAF::Transition*>(item))
            out.push_back(item);
    return out;
}

const AAF::Effect* EffectNamed(const AAF::Clip& clip, const std::u16string& name)
{
    for (const AAF::Effect* e : clip.GetEffects())
        if (e->GetName() == name)
            return e;
    return nullptr;
}

const AAF::Param* ParamNamed(const AAF::Effect& effect, const std::u16string& name)
{
    for (const AAF::Param* p : effect.GetParams())
        if (p->GetName() == name)
            return p;
    return nullptr;
}

std::vector<uint8_t> Bytes(const AAF::Param* param, size_t point)
{
    // A null param fails both casts and ends in the empty result, as does a point past the last
    // one. A constant ignores the point.
    if (const auto* c = dynamic_cast<const AAF::ConstantParam*>(param))
        return c->GetValueBytes();
    if (const auto* v = dynamic_cast<const AAF::VaryingParam*>(param))
        if (point < v->GetControlPoints().size())
            return v->GetControlPoints()[point]->GetValueBytes();
    return {};
}

std::vector<Rational> Rationals(const std::vector<uint8_t>& bytes)
{
    std::vector<Rational> out;
    const auto word = [&](size_t at) {
        // The bytes are joined unsigned and then cast, so the top bit becomes the sign again: 00
        // 00 70 FE gives -26214400.
        return static_cast<int32_t>(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                                    uint32_t(bytes[at + 3]) << 24);
    };
    // An incomplete rational at the end is dropped: 20 bytes give two.
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8)
        out.push_back(Rational{word(at), word(at + 4)});
    return out;
}

Rational RationalOf(const AAF::Param* param, size_t point)
{
    const std::vector<Rational> r = Rationals(Bytes(param, point));
    // Fewer than eight bytes give 0/0, since front() of an empty vector is undefined.
    return r.empty() ? Rational{0, 0} : r.front();
}

} // namespace ExportTest

/*
 * Picks the host's transition for an AAF transition and writes the result back into the same
 * Transition object. MapVideoTransition compares the operation id, and for a wipe it looks up the
 * wipe number in two code tables. The reverse flag is read there only after a code has matched.
 * Levels are a separate step: MapVideoTransition does not call ApplyTransitionLevel.
 */
#include "Import/Effects/TransitionMapping.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "Model/AAFConstantParam.h"
#include "Model/AAFTypes.h"
#include "Model/AAFVaryingParam.h"
#include "Model/EffectDefinitions.h"
#include "Model/EffectValueScales.h"
#include "Model/ParamValueCodec.h"
#include "Model/TessAAFTransition.h"

namespace TessAAFImport {
namespace {

using namespace EffectDefs;

// A Rational in the first 8 bytes of a value; false when the value is too short or the
// denominator is zero.
bool ReadRational(const std::vector<uint8_t>& bytes, float& value)
{
    const std::optional<Rational> r = DecodeRationalValueBytes(bytes.data(), bytes.size());
    if (!r)
        return false;
    value = TransitionLevelToHost(*r);
    // An infinite or NaN level counts as unreadable. By then value has been overwritten, so
    // callers may use it only after a true result.
    return std::isfinite(value);
}

// An integer of the value's own size (1, 2 or 4 bytes; a longer value is read from its first 4).
bool ReadInteger(const std::vector<uint8_t>& bytes, int32_t& value)
{
    switch (bytes.size()) {
    case 0:
        return false;
    case 1:
        // The signed cast keeps the sign when widening: a byte of FF becomes -1, not 255.
        value = static_cast<int8_t>(bytes[0]);
        return true;
    case 2:
    // A three-byte value is read from its first two bytes, in the machine's byte order.
    case 3: {
        int16_t v = 0;
        std::memcpy(&v, bytes.data(), 2);
        value = v;
        return true;
    }
    default:
        std::memcpy(&value, bytes.data(), 4);
        return true;
    }
}

const AAF::ConstantParam* AsConstant(const AAF::Param* p) { return dynamic_cast<const AAF::ConstantParam*>(p); }

} // namespace

void ApplyTransitionLevel(TessAAF::Transition& transition)
{
    double start = 0.0, end = 1.0;
    for (const AAF::Param* p : transition.GetParams()) {
        if (!p || p->GetParameterDefID() != kTransitionLevel.id)
            continue;
        float v = 0;
        if (const auto* c = AsConstant(p)) {
            if (ReadRational(c->GetValueBytes(), v))
                start = end = v;
        } else if (const auto* varying = dynamic_cast<const AAF::VaryingParam*>(p)) {
            const auto& points = varying->GetControlPoints();
            // After conversion, points of 0.25 and 0.75 give start 0.25 and end 0.75, and a single
            // 0.25 gives both. If the first point is unreadable, start stays 0 and the second can
            // still set end.
            if (!points.empty() && points[0] && ReadRational(points[0]->GetValueBytes(), v))
                start = end = v;
            if (points.size() > 1 && points[1] && ReadRational(points[1]->GetValueBytes(), v))
                end = v;
        }
        // Only the first Level parameter counts, even when its value could not be read.
        break;
    }
    transition.SetStartPercent(start);
    transition.SetEndPercent(end);
}

void ApplyTransitionReverse(TessAAF::Transition& transition)
{
    // Cleared first, so that a transition without a Reverse parameter does not keep an earlier
    // flag.
    transition.SetReversed(false);
    for (const AAF::Param* p : transition.GetParams()) {
        const auto* c = AsConstant(p);
        if (!c || c->GetParameterDefID() != Wipe::kReverse.id)
            continue;
        int32_t v = 0;
        // Only the value 1 reverses; other numbers and an empty value give false.
        transition.SetReversed(ReadInteger(c->GetValueBytes(), v) && v == 1);
        return;
    }
}

int32_t GetTransitionWipeNumber(const TessAAF::Transition& transition)
{
    for (const AAF::Param* p : transition.GetParams()) {
        const auto* c = AsConstant(p);
        if (!c || c->GetParameterDefID() != Wipe::kNumber.id)
            continue;
        int32_t v = 0;
        // A value that is too short ends the search with 0, so the caller cannot tell it from a
        // stored 0.
        if (c->GetValueBytes().size() >= 4)
            std::memcpy(&v, c->GetValueBytes().data(), 4);
        return v;
    }
    return 0;
}

bool MapVideoTransition(TessAAF::Transition& transition)
{
    const auto host = [&](const HostEffect& effect) {
        transition.SetMatchName(effect.matchName);
        transition.SetDisplayName(effect.displayName);
    };
    if (transition.GetID() == Dissolve::kOperation.id) {
        host(Dissolve::kHost);
        return true;
    }
    if (transition.GetID() == Wipe::kOperation.id) {
        // Each wipe as its direction that is not inverted.
        const int32_t wipe = GetTransitionWipeNumber(transition);
        using Codes = std::span<const Wipe::Code>;
        const std::pair<Codes, HostEffect> kinds[] = {{Wipe::kWipeCodes, Wipe::kHost},
                                                      {Wipe::kBarnDoorsCodes, Wipe::kBarnDoorsHost}};
        for (const auto& [codes, effect] : kinds) {
            for (const Wipe::Code& code : codes) {
                // Inverted codes are passed over, so a wipe number found only among them ends as
                // the unsupported case below.
                if (code.wipe != wipe || code.inverted)
                    continue;
                host(effect);
                transition.SetDirection(static_cast<uint32_t>(code.direction));
                ApplyTransitionReverse(transition);
                return true;
            }
        }
    }
    // The names are set even for an unsupported transition, and false is what tells the caller.
    // Direction and reverse flag are left as they were.
    host(Dissolve::kHost);
    return false;
}

} // namespace TessAAFImport

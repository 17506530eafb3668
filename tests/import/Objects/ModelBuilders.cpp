/*
 * Allocates effects, parameters, control points and layers with new and fills them through their
 * setters for the import tests. An effect is made first, and the parameter functions then attach
 * to it by reference. Effect and Layer return the raw pointer to the caller.
 */
#include "import/Objects/ModelBuilders.h"

#include "Model/AAFConstantParam.h"
#include "Model/AAFControlPoint.h"
#include "Model/AAFVaryingParam.h"
#include "Model/TimeConversion.h"

namespace Build {

AAF::Effect* Effect(const AUID& operation, const std::u16string& name)
{
    auto* effect = new AAF::Effect();
    effect->SetID(operation);
    effect->SetName(name);
    return effect;
}

void ConstantRational(AAF::Effect& effect, const AUID& parameter, int32_t num, int32_t den)
{
    auto* param = new AAF::ConstantParam();
    param->SetParameterDefID(parameter);
    param->SetRationalValue(num, den);
    effect.AddParam(param);
}

void ConstantBytes(AAF::Effect& effect, const AUID& parameter, const std::vector<uint8_t>& bytes)
{
    auto* param = new AAF::ConstantParam();
    param->SetParameterDefID(parameter);
    param->SetValue(bytes.data(), static_cast<uint32_t>(bytes.size()));
    effect.AddParam(param);
}

void Varying(AAF::Effect& effect, const AUID& parameter, const std::vector<Point>& points)
{
    auto* param = new AAF::VaryingParam();
    param->SetParameterDefID(parameter);
    for (const Point& p : points) {
        auto* point = new AAF::ControlPoint();
        point->SetRationalValue(p.num, p.den);
        point->SetTime(p.timeNum, p.timeDen);
        param->AddControlPoint(point);
    }
    effect.AddParam(param);
}

MobID Mob(uint8_t n)
{
    // The braces zero the whole id, so two ids made here differ only in this last byte, and the
    // same n gives an equal id.
    MobID id{};
    id.SMPTELabel[0] = 0x06;
    id.material.Data4[7] = n;
    return id;
}

TessAAF::Layer* Layer(int64_t start, int64_t length, const MobID& media, uint32_t channelType,
                      std::vector<uint32_t> channels)
{
    auto* layer = new TessAAF::Layer();
    layer->CreateDefaultParams();
    layer->SetStart(start);
    layer->SetLength(length);
    // The source range starts at 0 and is as long as the layer, so the layer plays at normal
    // speed.
    layer->SetSourceStart(0);
    layer->SetSourceLength(length);
    layer->SetMediaMobID(media);
    layer->SetSourceMobID(media);
    layer->SetChannelType(channelType);
    layer->SetChannelIDs(channels);
    const Rational rate{30000, 1001};
    // Ticks are derived from the same units given above, one unit lasting 1001/30000 second.
    // Change both forms together, or they describe different ranges.
    layer->SetStartTicks(UnitsToTicks(start, rate));
    layer->SetLengthTicks(UnitsToTicks(length, rate));
    layer->SetSourceInTicks(0);
    layer->SetSourceLengthTicks(UnitsToTicks(length, rate));
    return layer;
}

} // namespace Build

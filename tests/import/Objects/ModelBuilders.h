// Small builders of the model objects that the import writers read.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Model/AAFEffect.h"
#include "Model/AAFTypes.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFLayer.h"

namespace Build {

// An effect with the operation id (and a name).
AAF::Effect* Effect(const AUID& operation, const std::u16string& name = u"");
// A constant parameter holding num/den as 8 bytes.
void ConstantRational(AAF::Effect& effect, const AUID& parameter, int32_t num, int32_t den);
// A constant parameter holding the bytes as they are.
void ConstantBytes(AAF::Effect& effect, const AUID& parameter, const std::vector<uint8_t>& bytes);
// A varying parameter: (value num, value den, time num, time den) per control point.
struct Point {
    int32_t num, den, timeNum, timeDen;
};
void Varying(AAF::Effect& effect, const AUID& parameter, const std::vector<Point>& points);

// A mob id that differs by its last byte.
MobID Mob(uint8_t n);

// A layer at start/length (edit units) with default parameters and its ticks at 30000/1001.
TessAAF::Layer* Layer(int64_t start, int64_t length, const MobID& media, uint32_t channelType = 1,
                      std::vector<uint32_t> channels = {0, 1});

} // namespace Build

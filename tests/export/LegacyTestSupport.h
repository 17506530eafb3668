// Pieces of hand-made projects for the legacy form's tests: component chains, parameters with
// keyframes and transitions in the import's object scheme, and look-ups in the converted model.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "Export/TessAAFExporter.h"
#include "Model/AAFConstantParam.h"
#include "Model/AAFVaryingParam.h"
#include "export/ProjectBuilder.h"

namespace ExportTest {

// A parameter: its static value text and timed keyframes (ticks, value text).
using Keys = std::vector<std::pair<int64_t, std::string>>;
std::string Param(ProjectBuilder& b, const std::string& value, const Keys& keys = {});
std::string VideoFilter(ProjectBuilder& b, const std::string& matchName, const std::vector<std::string>& params);
std::string AudioFilter(ProjectBuilder& b, const std::string& matchName, const std::vector<std::string>& params);
std::string VideoChain(ProjectBuilder& b, const std::vector<std::string>& components);
std::string AudioChain(ProjectBuilder& b, const std::vector<std::string>& components);
// "ZJ.QRVX Motion" from parameter ids: position, scale, scale width, uniform scale, rotation;
// an empty id takes the host's default.
std::string Motion(ProjectBuilder& b, std::string position, std::string scale = {}, std::string width = {},
                   std::string uniform = {}, std::string rotation = {});
// A two-sided cross dissolve from start to end (ticks).
std::string Dissolve(ProjectBuilder& b, int64_t start, int64_t end);

std::string LogText();
const TessAAF::Composition* Named(const TessAAFExport::Exporter& e, const std::u16string& name);
std::vector<const TessAAF::Layer*> Layers(const AAF::Track* track);
std::vector<const AAF::TrackItem*> Transitions(const AAF::Track* track);
const AAF::Effect* EffectNamed(const AAF::Clip& clip, const std::u16string& name);
const AAF::Param* ParamNamed(const AAF::Effect& effect, const std::u16string& name);
// The bytes of a constant parameter, or of a varying one's point.
std::vector<uint8_t> Bytes(const AAF::Param* param, size_t point = 0);
// Little-endian rationals of a byte blob.
std::vector<Rational> Rationals(const std::vector<uint8_t>& bytes);
// The rational of a constant, or of a varying parameter's point.
Rational RationalOf(const AAF::Param* param, size_t point = 0);

} // namespace ExportTest

// TessAAFExport::LegacyExporter: the export converter of the legacy form (older picture and
// sound data definitions, no operational pattern, markers past the end dropped).
#pragma once
#include "Export/TessAAFExporter.h"

namespace TessAAFExport {

class LegacyExporter : public Exporter {
public:
    using Exporter::Exporter;
    bool IsLegacyFormat() override { return true; }
    bool ConvertTrackGain(TessAAF::Composition&, const AudioComponentParamsRecord&, TessAAF::Track&,
                          ExportProject&) override
    {
        return true;
    }
    bool ConvertTrackPan(TessAAF::Composition&, const ParamRecord&, TessAAF::Track&, ExportProject&) override
    {
        return true;
    }
};

} // namespace TessAAFExport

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
    int32_t LevelDenominator() override { return 1073741824; }
    // The clip effects of this form are not written yet: the clip keeps its speed on the layer,
    // as in the current form, so that transitions treat both forms alike.
    bool ConvertSpeed(const ClipRecord& clip, TessAAF::Layer& layer, double) override
    {
        const double speed = clip.GetPlaybackSpeed() == 0.0f ? 1.0 : double(clip.GetPlaybackSpeed());
        layer.SetSpeed(clip.GetPlayBackwards() ? -speed : speed);
        return true;
    }
    bool ConvertFrameHold(TessAAF::Composition&, const ClipRecord&, TessAAF::Layer&, ExportProject&) override
    {
        return true;
    }
    bool ConvertPosition(TessAAF::Composition&, const VideoFilterComponentRecord&, TessAAF::Layer&,
                         ExportProject&) override
    {
        return true;
    }
    bool ConvertScale(TessAAF::Composition&, const VideoFilterComponentRecord&, TessAAF::Layer&,
                      ExportProject&) override
    {
        return true;
    }
    bool ConvertRotation(TessAAF::Composition&, const VideoFilterComponentRecord&, TessAAF::Layer&, ExportProject&,
                         bool&) override
    {
        return true;
    }
    bool ConvertCrop(TessAAF::Composition&, const VideoFilterComponentRecord&, TessAAF::Layer&, ExportProject&,
                     bool&) override
    {
        return true;
    }
    bool ConvertCornerPin(TessAAF::Composition&, const VideoFilterComponentRecord&, TessAAF::Layer&,
                          ExportProject&) override
    {
        return true;
    }
    bool ConvertChromaKey(TessAAF::Composition&, const VideoFilterComponentRecord&, TessAAF::Layer&,
                          ExportProject&) override
    {
        return true;
    }
    bool ConvertOpacity(TessAAF::Composition&, const VideoFilterComponentRecord&, TessAAF::Layer&,
                        ExportProject&) override
    {
        return true;
    }
    bool ConvertClipGain(TessAAF::Composition&, const AudioFilterComponentRecord&, TessAAF::Layer&,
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

// The project settings written after the AAF file was read: the audio and video frame rates,
// frame size and pixel aspect ratio of every settings element, the video field type and the
// editing mode.
#pragma once
#include <cstdint>

#include "Import/Run/ProjectDocument.h"
#include "Model/AAFTypes.h"

namespace TessAAFImport {

// Rewrites FrameRate of every "AudioSettings" and FrameRate, FrameSize and PixelAspectRatio of
// every "VideoSettings" element below the root (each only where the child exists), then sets the
// editing mode. Returns true; failures reach the caller as exceptions.
bool UpdateProjectSettings(ProjectDocument& importer, double frameRate, double audioSampleRate, uint32_t frameWidth,
                           uint32_t frameHeight, Ratio pixelAspectRatio);

// Appends "VideoFieldType" to the root's first VideoCompileSettings and "EditingModeID" to its first
// ProjectSettings, chosen by the frame size (1440 x 1080) and the NTSC flag.
void SetEditingMode(ProjectDocument& importer, bool ntsc, uint32_t frameWidth, uint32_t frameHeight);

} // namespace TessAAFImport

/*
 * Turns the format found by the import into the texts the project stores and writes them into the
 * settings elements the document has gathered, then adds the field type and editing mode. It has
 * to run after the sequences are written, so that their settings elements are covered too, and
 * once per project, because the last step appends children.
 */
#include "Import/Run/ProjectSettings.h"

#include <cstdio>
#include <vector>

#include "Model/TextFormat.h"
#include "Model/TimeConversion.h"

namespace TessAAFImport {
namespace {

Text Ascii(const char* s) { return kvocore::utility::AsciiToUTF16(s); }

} // namespace

bool UpdateProjectSettings(ProjectDocument& importer, double frameRate, double audioSampleRate, uint32_t frameWidth,
                           uint32_t frameHeight, Ratio pixelAspectRatio)
{
    // Frame rates up to the audio rates (100, 119.88, 120) are frame rates; an audio rate is not.
    const int64_t frameTicks = IsAudioRate(frameRate) ? kTicksPerFrameNTSC : RateToTicksPerUnit(frameRate);
    // FrameRate stores a duration in ticks, of one sample for audio and of one frame for video,
    // not a count per second.
    const int64_t sampleTicks = RateToTicksPerUnit(audioSampleRate);
    const Text frameTicksText = Int64ToText(frameTicks);
    const Text sampleTicksText = Int64ToText(sampleTicks);
    char size[64];
    // A 1920 x 1080 frame gives "0,0,1920,1080".
    std::snprintf(size, sizeof size, "0,0,%d,%d", static_cast<int>(frameWidth), static_cast<int>(frameHeight));
    char ratio[64];
    std::snprintf(ratio, sizeof ratio, "%d,%d", static_cast<int>(pixelAspectRatio.GetNumerator()),
                  static_cast<int>(pixelAspectRatio.GetDenominator()));

    std::vector<XmlUtils::Element*> audio;
    std::vector<XmlUtils::Element*> video;
    importer.GetSettingsElements(audio, video);
    for (XmlUtils::Element* e : audio)
        XmlUtils::ReplaceChildText(e, u"FrameRate", sampleTicksText);
    for (XmlUtils::Element* e : video) {
        XmlUtils::ReplaceChildText(e, u"FrameRate", frameTicksText);
        XmlUtils::ReplaceChildText(e, u"FrameSize", Ascii(size));
        XmlUtils::ReplaceChildText(e, u"PixelAspectRatio", Ascii(ratio));
    }
    // Every rate other than exactly 25 or 50 counts as NTSC here, so 24 and 30 do as well.
    SetEditingMode(importer, frameRate != 25.0 && frameRate != 50.0, frameWidth, frameHeight);
    return true;
}

void SetEditingMode(ProjectDocument& importer, bool ntsc, uint32_t frameWidth, uint32_t frameHeight)
{
    // This frame size outranks the NTSC flag: 1440 x 1080 gets the same mode at 25 and at 29.97
    // frames.
    const bool hdv = frameWidth == 1440 && frameHeight == 1080;
    const char16_t* fieldType = hdv ? u"1" : u"2";
    const char16_t* mode = hdv    ? u"a3d8b249-05d3-43b8-8443-b74608fd0638"
                           : ntsc ? u"0f3c7317-cf5d-44e8-8b19-1bc6d7b05ce6"
                                  : u"e2e6d6b0-7e3d-4455-bf93-0d9c3c791e4e";
    XmlUtils::Element* root = importer.GetRootElement();
    // A template without one of these two elements goes without that setting; no error is raised.
    if (XmlUtils::Element* compile = XmlUtils::FindChild(root, u"VideoCompileSettings"))
        XmlUtils::AppendChild(compile, u"VideoFieldType", fieldType);
    if (XmlUtils::Element* settings = XmlUtils::FindChild(root, u"ProjectSettings"))
        XmlUtils::AppendChild(settings, u"EditingModeID", mode);
}

} // namespace TessAAFImport

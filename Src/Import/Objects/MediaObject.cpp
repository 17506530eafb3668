/*
 * Writes one media element together with the streams it owns. The constructor takes the title from
 * the path, creates a video or audio stream object where the source has one, and refers to each by
 * id. GeneratedMediaCode supplies the file path text, so that synthetic media are named by a code
 * instead of a file.
 */
#include "Import/Objects/MediaObject.h"

#include "Import/Objects/AudioStreamObject.h"
#include "Import/Run/ProjectDocument.h"
#include "Import/Objects/VideoStreamObject.h"
#include "Model/TessAAFFootage.h"
#include "Model/TextFormat.h"
#include "Platform/KSLPathUtils.h"

namespace TessAAFImport {

Text GeneratedMediaCode(const Text& path)
{
    // Each code is the four letters read as one big-endian number: BARS is 0x42415253, which is
    // 1111577171 in decimal.
    static const struct {
        const char16_t* name;
        const char16_t* code;
    } kGenerated[] = {
        {u"Bars and Tone", u"1111577171"},             // BARS
        {u"Black Video", u"1112293707"},               // BLAK
        {u"Color Matte", u"1129270354"},               // COLR
        {u"Universal Counting Leader", u"1279607108"}, // LEAD
        {u"Transparent Video", u"1414680150"},         // TRNV
    };
    // The whole text must match exactly, including case. A real path that merely ends in one of
    // these names is passed through.
    for (const auto& g : kGenerated)
        if (path == g.name)
            return g.code;
    return path;
}

MediaObject::MediaObject(ProjectDocument& importer, const TessAAF::Footage& source, const Text& mediaPath,
                         uint32_t streamNumber, uint32_t audioChannels)
    : ProjectObject(importer)
{
    // Without a separator, as with "Black Video", the title stays empty. A path that ends in a
    // separator also gives an empty title.
    const size_t sep = mediaPath.rfind(KSL::PathUtils::kPathSeparator);
    if (sep != Text::npos)
        mTitle = mediaPath.substr(sep + 1);

    // Writing the header first gives the media its id before its streams take theirs.
    XmlUtils::Element* e = WriteHeader(importer, u"Media", u"7a5c103e-f3ac-4391-b6b4-7cc3d2f9a7ff", u"15");
    XmlUtils::Element* node = XmlUtils::AppendVersionedChild(e, u"Node", u"1");
    XmlUtils::Element* children = XmlUtils::AppendVersionedChild(node, u"Children", u"1");
    if (source.HasVideo()) {
        mVideoStream = std::make_unique<VideoStreamObject>(importer, source);
        XmlUtils::AppendReference(children, u"Child", mVideoStream->GetObjectID());
    }
    if (source.HasAudio()) {
        mAudioStream = std::make_unique<AudioStreamObject>(importer, source, audioChannels);
        XmlUtils::AppendReference(children, u"Child", mAudioStream->GetObjectID());
    }

    XmlUtils::AppendChild(e, u"Title", mTitle);
    XmlUtils::AppendChild(e, u"Start", Int64ToText(source.GetTimecodeStartTicks()));
    XmlUtils::AppendChild(e, u"FileKey");
    // Each stream is referenced twice, as a child of the node above and here by its role. A
    // missing stream leaves out both references.
    if (mVideoStream)
        XmlUtils::AppendObjectRef(e, u"VideoStream", mVideoStream->GetObjectID());
    if (mAudioStream)
        XmlUtils::AppendObjectRef(e, u"AudioStream", mAudioStream->GetObjectID());
    // The full path is written here, unlike the title, which holds only the last part.
    XmlUtils::AppendChild(e, u"FilePath", GeneratedMediaCode(mediaPath));
    XmlUtils::AppendChild(e, u"Infinite", u"false");
    XmlUtils::AppendChild(e, u"TapeName", source.GetTapeName());
    XmlUtils::AppendChild(e, u"ImplementationID", u"bf7c0e58-488e-4211-9dad-8a71d808748f");
    XmlUtils::AppendChild(e, u"LogComment");
    XmlUtils::AppendChild(e, u"StreamType");
    XmlUtils::AppendChild(e, u"ConformedAudioRate");
    XmlUtils::AppendChild(e, u"AlternateTapeName", source.GetTapeName());
    XmlUtils::AppendChild(e, u"IgnoreAudio", u"false");
    XmlUtils::AppendChild(e, u"IgnoreVideo", u"false");
    XmlUtils::AppendChild(e, u"AlternateStart", u"0");
    XmlUtils::AppendChild(e, u"CaptureStatus", u"0");
    // The number is the caller's choice: a master clip passes 0 for the whole file and counts up
    // from 1 for the mono streams of an MXF file.
    XmlUtils::AppendChild(e, u"StreamNumber", UIntToText(streamNumber));
    XmlUtils::AppendChild(e, u"SingleAudioChannel", u"-1");
    XmlUtils::AppendChild(e, u"OfflineReason", u"0");
}

// Defined here because the stream types are complete only in this source file, as their unique_ptr
// members require.
MediaObject::~MediaObject() = default;

} // namespace TessAAFImport

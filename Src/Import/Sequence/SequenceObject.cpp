/*
 * Writes the Sequence element together with the markers, track groups and settings it refers to.
 * Each of those objects is created before its reference is written, because the reference needs
 * its ObjectID. The track groups and the link container are kept in members so that content can be
 * added after construction. The IDs are copied into the SequenceInfo record, from which VideoClip
 * later builds the source of a nested sequence.
 */
#include "Import/Sequence/SequenceObject.h"

#include "Import/Objects/AudioSettingsObject.h"
#include "Import/Sequence/AudioTrackGroupObject.h"
#include "Import/Run/ProjectDocument.h"
#include "Import/Objects/VideoSettingsObject.h"
#include "Import/Sequence/VideoTrackGroupObject.h"
#include "Model/TessAAFComposition.h"
#include "Model/TextFormat.h"
#include "Model/TimeConversion.h"

namespace TessAAFImport {
namespace {
// Each of these goes into the First value of a TrackGroup entry, beside the Second reference to
// the group of that media, so the two must stay paired.
constexpr char16_t kVideoMediaType[] = u"228cda18-3625-4d2d-951e-348879e4ed93";
constexpr char16_t kAudioMediaType[] = u"80b8e3d5-6dca-4195-aefb-cb5f407ab009";
}

XmlUtils::Element* FindProjectElement(XmlUtils::Element* root)
{
    int found = 0;
    // Only direct children count, and the name is tested before the counter moves. For children
    // Project, Sequence, Project the third is returned; a null root or a single Project gives
    // null.
    for (XmlUtils::Element* e = root ? root->getFirstElementChild() : nullptr; e; e = e->getNextElementSibling())
        if (XmlUtils::TextView(e->getNodeName()) == u"Project" && ++found == 2)
            return e;
    return nullptr;
}

SequenceObject::SequenceObject(ProjectDocument& importer, TessAAF::Composition& composition, SequenceInfo& record)
    : ProjectObject(importer)
{
    // The number is taken once and used twice: if n is 5, this sequence gets ID 5 and the
    // project's NextSequenceID becomes 6. Without a second Project element that update is skipped
    // and the sequence is still written.
    const int32_t n = importer.NextSequenceNumber();
    if (XmlUtils::Element* project = FindProjectElement(importer.GetRootElement()))
        XmlUtils::ReplaceChildText(project, u"NextSequenceID", IntToText(n + 1));

    mElement = WriteHeader(importer, u"Sequence", u"6a15d903-8739-11d5-af2d-9b7855ad8974", u"7");
    XmlUtils::AppendChild(mElement, u"ID", IntToText(n));
    XmlUtils::AppendChild(mElement, u"Name", composition.GetSequenceName());

    XmlUtils::Element* node = XmlUtils::AppendVersionedChild(mElement, u"Node", u"1");
    XmlUtils::Element* children = XmlUtils::AppendVersionedChild(node, u"Children", u"1");
    // Children lists the audio group before the video group, while TrackGroups further down has
    // video first.
    mAudioTrackGroup = std::make_unique<AudioTrackGroupObject>(importer);
    mVideoTrackGroup = std::make_unique<VideoTrackGroupObject>(importer, composition);
    XmlUtils::AppendReference(children, u"Child", mAudioTrackGroup->GetObjectID());
    XmlUtils::AppendReference(children, u"Child", mVideoTrackGroup->GetObjectID());

    // The markers object is created and referenced even when the composition has no markers. Each
    // MarkerObject lives for one pass of the loop, so mMarkers must not keep a pointer to it.
    mMarkers = std::make_unique<MarkersObject>(importer);
    for (const AAF::Marker* m : composition.GetMarkers()) {
        MarkerObject marker(importer, m->GetPosition(), m->GetName(),
                            m->GetComment());
        mMarkers->AddMarker(marker);
    }
    XmlUtils::AppendReference(children, u"Child", mMarkers->GetObjectID());

    XmlUtils::Element* p = XmlUtils::AppendVersionedChild(node, u"Properties", u"1");
    XmlUtils::AppendChild(p, u"Timeline.WindowBounds.Left", u"0");
    XmlUtils::AppendChild(p, u"Timeline.WindowBounds.Right", u"1024");
    XmlUtils::AppendChild(p, u"TL.SQVisibleBaseTime", u"0");
    XmlUtils::AppendChild(p, u"TL.SQVideoVisibleBase", u"0");
    XmlUtils::AppendChild(p, u"TL.SQTimePerPixel", u"0.029690587412802");
    XmlUtils::AppendChild(p, u"TL.SQAudioVisibleBase", u"0");
    XmlUtils::AppendChild(p, u"MZ.EditLine", u"0");
    // A new GUID for each sequence, separate from the numeric ID above.
    XmlUtils::AppendChild(p, u"Sequence.ID", importer.NewGuidText());
    XmlUtils::AppendChild(p, u"Timeline.WindowBounds.Bottom", u"662");
    XmlUtils::AppendChild(p, u"Timeline.WindowBounds.Top", u"209");
    XmlUtils::AppendChild(p, u"TL.SQAVDividerPosition", u"0.5");
    XmlUtils::AppendChild(p, u"MZ.WorkInPoint", u"0");
    XmlUtils::AppendChild(p, u"TL.SQHeaderWidth", u"116");
    XmlUtils::AppendChild(p, u"TL.SQHideShyTracks", u"0");
    XmlUtils::AppendChild(p, u"MZ.WorkOutPoint", Int64ToText(composition.GetDurationTicks()));
    // Timecode counts whole frames, so its rate is the integer FPS over 1, not the edit rate. A
    // start of 108000 at 30/1 stands for 3600 seconds.
    const Rational timecodeRate{static_cast<int32_t>(composition.GetTimecodeFPS()), 1};
    XmlUtils::AppendChild(p, u"MZ.ZeroPoint", Int64ToText(UnitsToTicks(composition.GetTimecodeStart(), timecodeRate)));
    XmlUtils::AppendChild(p, u"MZ.Sequence.AudioTimeDisplayFormat", u"200");
    // Only non-drop sequences at 30000/1001 or 60000/1001 get a display format. At 25 fps, or with
    // drop frame, the value is left out altogether.
    const Rational rate = composition.GetEditRate();
    if (!composition.IsDropFrame() && rate == Rational{30000, 1001})
        XmlUtils::AppendChild(p, u"MZ.Sequence.VideoTimeDisplayFormat", u"103");
    else if (!composition.IsDropFrame() && rate == Rational{60000, 1001})
        XmlUtils::AppendChild(p, u"MZ.Sequence.VideoTimeDisplayFormat", u"107");
    XmlUtils::AppendChild(p, u"MZ.Sequence.EditingModeGUID", u"9678AF98-A7B7-4bdb-B477-7AC9C8DF4A4E");

    XmlUtils::Element* owner = XmlUtils::AppendVersionedChild(mElement, u"MarkerOwner", u"1");
    XmlUtils::AppendObjectRef(owner, u"Markers", mMarkers->GetObjectID());

    XmlUtils::Element* groups = XmlUtils::AppendVersionedChild(mElement, u"TrackGroups", u"1");
    XmlUtils::Element* video = XmlUtils::AppendVersionedChild(groups, u"TrackGroup", u"1");
    XmlUtils::SetIndexAttribute(groups, video);
    XmlUtils::AppendChild(video, u"First", kVideoMediaType);
    XmlUtils::AppendObjectRef(video, u"Second", mVideoTrackGroup->GetObjectID());
    XmlUtils::Element* audio = XmlUtils::AppendVersionedChild(groups, u"TrackGroup", u"1");
    XmlUtils::SetIndexAttribute(groups, audio);
    XmlUtils::AppendChild(audio, u"First", kAudioMediaType);
    XmlUtils::AppendObjectRef(audio, u"Second", mAudioTrackGroup->GetObjectID());

    mAudioSettings = std::make_unique<AudioSettingsObject>(importer, composition);
    XmlUtils::AppendObjectRef(mElement, u"AudioSettings", mAudioSettings->GetObjectID());
    mVideoSettings = std::make_unique<VideoSettingsObject>(importer, composition);
    XmlUtils::AppendObjectRef(mElement, u"VideoSettings", mVideoSettings->GetObjectID());

    XmlUtils::Element* container = XmlUtils::AppendVersionedChild(mElement, u"PersistentGroupContainer", u"1");
    // Left empty here and kept, since links can be written only once the clips they join exist.
    mLinkContainer = XmlUtils::AppendVersionedChild(container, u"LinkContainer", u"1");

    // These IDs let a layer that nests this sequence refer to it. The record's endTicks, which
    // VideoClip also reads, is not set here.
    record.sequenceID = GetObjectID();
    record.audioTrackGroupID = mAudioTrackGroup->GetObjectID();
    record.videoTrackGroupID = mVideoTrackGroup->GetObjectID();
}

// The header only forward-declares the settings and track group classes, and unique_ptr needs the
// complete types to delete them.
SequenceObject::~SequenceObject() = default;

} // namespace TessAAFImport

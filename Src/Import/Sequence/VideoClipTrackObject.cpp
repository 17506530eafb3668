/*
 * Writes the element of one video track and keeps pointers to its three lists, which start without
 * entries and are filled through the Add methods. A track item belongs in two of them: its ID goes
 * to AddChild and also to AddClipItem or AddTransitionItem, depending on what it is.
 */
#include "Import/Sequence/VideoClipTrackObject.h"

#include "Core/ConversionLog.h"
#include "Model/AAFEffect.h"
#include "Model/AAFTrack.h"
#include "Model/TessAAFComposition.h"

namespace TessAAFImport {

using namespace ObjectXml;

VideoClipTrackObject::VideoClipTrackObject(ProjectDocument& importer, uint32_t trackIndex)
    : ProjectObject(importer), mTrackIndex(trackIndex)
{
    Element* e = WriteHeader(importer, u"VideoClipTrack", u"f68dcd81-8805-11d5-af2d-9bfa89d4ddd4", u"1");
    Element* clipTrack = Level(e, u"ClipTrack", u"2");
    Element* track = Level(clipTrack, u"Track", u"2");
    // The index counts from 0 and the ID from 1, so track index 3 gets ID 4.
    Value(track, u"ID", UInt(trackIndex + 1));
    Element* node = Level(track, u"Node", u"1");
    mChildren = Level(node, u"Children", u"1");
    Element* properties = Level(node, u"Properties", u"1");
    Value(properties, u"TL.SQTrackVideoKeyframeStyle", u"2");
    Value(properties, u"TL.SQTrackVideoDisplayStyle", u"1");
    // Only the first track is targeted, and only it starts out expanded.
    if (trackIndex == 0)
        Value(properties, u"MZ.TrackTargeted", u"1");
    Value(properties, u"TL.SQTrackExpanded", trackIndex == 0 ? u"1" : u"0");
    Value(properties, u"TL.SQTrackExpandedHeight", u"45");
    Value(properties, u"TL.SQTrackShy", u"0");
    WriteTrackState(track, UInt(trackIndex), kVideoMediaType);

    // Clip and transition items each get their own level, and the inner TrackItems element is the
    // one kept for adding entries.
    Element* clipItems = TrackItemsLevel(clipTrack, u"ClipItems", trackIndex, kVideoMediaType);
    mClipItems = Level(clipItems, u"TrackItems", u"1");
    Element* transitionItems = TrackItemsLevel(clipTrack, u"TransitionItems", trackIndex, kVideoMediaType);
    mTransitionItems = Level(transitionItems, u"TrackItems", u"1");
}

VideoClipTrackObject::VideoClipTrackObject(ProjectDocument& importer, uint32_t trackIndex,
                                           const TessAAF::Composition& composition, const AAF::Track* track)
    : VideoClipTrackObject(importer, trackIndex)
{
    if (!track)
        return;
    // Null effects are skipped; each of the others gets its own warning.
    for (const AAF::Effect* effect : track->GetEffects())
        if (effect)
            AppendTrackEffectWarning(TessAAF::Msg::CantImportVideoEffect, *effect, composition, trackIndex);
}

void VideoClipTrackObject::AddChild(TextView id)
{
    ListRef(mChildren, u"Child", id);
}

void VideoClipTrackObject::AddClipItem(TextView id)
{
    ListRef(mClipItems, u"TrackItem", id);
}

void VideoClipTrackObject::AddTransitionItem(TextView id)
{
    ListRef(mTransitionItems, u"TrackItem", id);
}

} // namespace TessAAFImport

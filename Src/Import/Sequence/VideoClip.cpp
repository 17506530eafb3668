/*
 * Builds a video clip from footage, from a whole composition or from a layer. Each constructor
 * settles the media or sequence source first and calls WriteElement last, because the element is
 * written from the values the clip holds at that moment. The layer constructor can return early
 * without writing, so its callers need IsWritten to tell whether an element exists.
 */
#include "Import/Sequence/VideoClip.h"

#include "Import/Effects/EffectMappingHooks.h"
#include "Import/Objects/ImportObjectHelpers.h"
#include "Import/Objects/MediaSourceObject.h"
#include "Import/Sequence/SequenceSourceObject.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFFootage.h"
#include "Model/TessAAFLayer.h"

namespace TessAAFImport {

using namespace ObjectXml;

namespace {
constexpr char16_t kVideoClipClassID[] = u"9308dbef-2440-4acb-9ab2-953b9a4e82ec";
}

VideoClip::VideoClip(ProjectDocument& importer, const TessAAF::Footage& footage, ProjectObject& media)
    : Clip(importer, footage, media, ObjectRefOf(importer, media.GetObjectID(), u"VideoStream"))
{
    MediaSourceObject source(importer, kVideoMediaSource, GetMediaID(), GetStreamID(), footage.GetDurationTicks(),
                                  footage.GetClipIn(), footage.GetClipOut());
    // Only the source's ObjectID is kept; the local object itself ends with the constructor.
    SetMediaSourceID(source.GetObjectID());
    WriteElement(importer, std::nullopt);
}

VideoClip::VideoClip(ProjectDocument& importer, const TessAAF::Composition& composition, ProjectObject& sequence)
    : Clip(importer, composition)
{
    SequenceSourceObject source(importer, kVideoSequenceSource, composition.GetEndTicks(), sequence.GetObjectID(),
                                     SequenceTrackGroup(importer, sequence.GetObjectID(), kVideoMediaType));
    SetSequenceSourceID(source.GetObjectID());
    WriteElement(importer, Text(u"Sequence"));
}

VideoClip::VideoClip(ProjectDocument& importer, TessAAF::Layer& layer, TessAAF::Composition& composition)
    : Clip(importer, layer, composition)
{
    // Has to come first, because the reversal step and WriteElement below read the clip's values.
    ApplyVideoClipProperties(importer, *this, layer, composition);

    if (!layer.IsNestedSequence()) {
        const MasterClipInfo* record = importer.FindMasterClip(layer.GetMediaMobID());
        if (!record)
            return;
        SetMediaID(record->mediaID);
        SetStreamID(record->videoStreamID);
        SetMediaSourceID(record->videoMediaSourceID);
        // A reversed clip's in point counts from the media's end, as the export reads it.
        if (GetPlayBackwards() == u"true" && GetFrameHold() == 0 && record->videoMediaTicks >= 0) {
            // The length is taken before the in point changes, as the out point is rebuilt from
            // it. With media of 1000 ticks, in 100 and out 300, the length is 200 and the clip
            // becomes 700 to 900. Held frames and media with a negative tick count keep their
            // points.
            const int64_t length = GetOutPoint() - GetInPoint();
            SetInPoint(record->videoMediaTicks - length - GetInPoint());
            SetOutPoint(GetInPoint() + length);
        }
        WriteElement(importer, std::nullopt);
        return;
    }
    const SequenceInfo* record = importer.FindSequence(layer.GetSourceMobID());
    if (!record)
        return;
    SequenceSourceObject source(importer, kVideoSequenceSource, record->endTicks, record->sequenceID, record->videoTrackGroupID);
    SetSequenceSourceID(source.GetObjectID());
    WriteElement(importer, Text(u"Sequence"));
}

VideoClip::~VideoClip() = default;

void VideoClip::WriteElement(ProjectDocument& importer, std::optional<Text> kind)
{
    // No kind is passed on as empty text; clips of a nested sequence pass "Sequence". The frame
    // hold must be set before this call to reach the element.
    Element* e = Clip::WriteElement(importer, u"VideoClip", kVideoClipClassID, u"6", kind.value_or(Text()));
    mWritten = true;
    Value(e, u"FrameHold", Int(mFrameHold));
    Value(e, u"DeinterlaceOnHold", u"false");
    Value(e, u"ReverseFieldDominance", u"false");
    Value(e, u"HoldFilters", u"false");
    Value(e, u"PosterFrame", u"0");
    Value(e, u"LowSpeedFrameBlend", u"true");
    Value(e, u"FieldProcessing", u"0");
}

} // namespace TessAAFImport

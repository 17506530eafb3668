/*
 * Turns a model layer into a track item in fixed steps: trim, check that the source is known,
 * store ticks, write the item, list it in the track. The trim changes the layer itself, so later
 * readers of its start and lengths see the trimmed values. The item object is local to the call;
 * the layer and the track keep its ObjectID.
 */
#include "Import/Sequence/LayerPlacement.h"

#include <cmath>

#include "Import/Effects/ClipPropertyMapping.h"
#include "Import/Sequence/AudioClipTrackItem.h"
#include "Import/Sequence/AudioClipTrackObject.h"
#include "Import/Run/ProjectDocument.h"
#include "Import/Sequence/VideoClipTrackItem.h"
#include "Import/Sequence/VideoClipTrackObject.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFLayer.h"
#include "Model/TessAAFTransition.h"
#include "Model/TimeConversion.h"

namespace TessAAFImport {
namespace {

using Text = kvocore::UTF16String;


// Ticks of the timeline as ticks of the layer's media, at the speed it plays them.
int64_t MediaTicks(int64_t ticks, double rate)
{
    // At normal speed the value skips the trip through double, which is inexact above 2^53.
    // Otherwise it is rounded: 5 ticks at rate 1.5 give 7.5, stored as 8.
    return rate == 1.0 ? ticks : std::llround(double(ticks) * rate);
}

void Trim(TessAAF::Layer& layer, const TessAAF::Transition* previous, const TessAAF::Transition* next)
{
    // A sped-up clip's media runs at its speed under the transitions as well.
    const double rate = previous || next ? MediaRate(layer) : 1.0;
    // The incoming clip gives up the part before the cut. With length 100, rate 2 and a cut at 10,
    // the start moves by 10 and the source start by 20, leaving length 90 and source length 180.
    if (previous) {
        const int64_t cut = previous->GetCutPoint();
        layer.SetStart(layer.GetStart() + cut);
        layer.SetSourceStart(layer.GetSourceStart() + MediaTicks(cut, rate));
        layer.SetLength(layer.GetLength() - cut);
        layer.SetSourceLength(MediaTicks(layer.GetLength(), rate));
    }
    if (next) {
        // The outgoing clip gives up the part after the cut: a transition of length 20 with its
        // cut at 10 takes 10 off the end. The source length follows from the new length, so it
        // must be set second.
        layer.SetLength(layer.GetLength() - next->GetLength() + next->GetCutPoint());
        layer.SetSourceLength(MediaTicks(layer.GetLength(), rate));
    }
}

// The model's positions are ticks already (AAF::TrackItem).
void StoreTicks(TessAAF::Layer& layer, const TessAAF::Composition&)
{
    layer.SetSourceInTicks(layer.GetSourceStart());
    layer.SetSourceLengthTicks(layer.GetSourceLength());
    layer.SetStartTicks(layer.GetStart());
    layer.SetLengthTicks(layer.GetLength());
}

} // namespace

bool IsLayerKnown(const ProjectDocument& importer, const TessAAF::Layer& layer)
{
    if (layer.IsNestedSequence())
        return importer.FindSequence(layer.GetSourceMobID()) != nullptr;
    return importer.FindMasterClip(layer.GetMediaMobID()) != nullptr;
}

void PlaceVideoLayer(ProjectDocument& importer, TessAAF::Layer& layer, TessAAF::Composition& composition,
                     VideoClipTrackObject& track, TessAAF::Transition* previous, TessAAF::Transition* next)
{
    Trim(layer, previous, next);
    if (!IsLayerKnown(importer, layer))
        return;
    // Must come after the trim and before the item, whose constructor reads these ticks.
    StoreTicks(layer, composition);
    VideoClipTrackItem item(importer, track.GetTrackIndex(), layer, composition);
    track.AddChild(item.GetObjectID());
    track.AddClipItem(item.GetObjectID());
    layer.SetObjectID(item.GetObjectID());
    if (previous && !previous->GetObjectID().empty())
        item.SetHeadTransition(previous->GetObjectID());
}

void PlaceAudioLayer(ProjectDocument& importer, TessAAF::Layer& layer, TessAAF::Composition& composition,
                     AudioClipTrackObject& track, TessAAF::Transition* previous, TessAAF::Transition* next)
{
    Trim(layer, previous, next);
    // The length is tested after the trim, since two transitions can use up a short clip.
    if (layer.GetLength() <= 0 || !IsLayerKnown(importer, layer))
        return;
    StoreTicks(layer, composition);
    AudioClipTrackItem item(importer, track.GetTrackIndex(), layer, composition);
    layer.SetObjectID(item.GetObjectID());
    track.AddChild(item.GetObjectID());
    track.AddClipItem(item.GetObjectID());
    if (previous && !previous->GetObjectID().empty())
        item.SetHeadTransition(previous->GetObjectID());
}

} // namespace TessAAFImport

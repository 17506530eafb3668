/*
 * Writes one video transition as a track item, nested in three levels: the video values, the
 * TransitionTrackItem and the TrackItem with its place on the track. Position, direction and
 * percentages come from the transition, while border, anti-aliasing and the position points are
 * fixed values.
 */
#include "Import/Sequence/VideoTransitionObject.h"

#include "Import/Objects/ImportObjectHelpers.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFTransition.h"
#include "Model/TimeConversion.h"

namespace TessAAFImport {

using namespace ObjectXml;

VideoTransitionObject::VideoTransitionObject(ProjectDocument& importer, const TessAAF::Composition&,
                                             const TessAAF::Transition& transition)
    : ProjectObject(importer)
{
    Element* e = WriteHeader(importer, u"VideoTransitionTrackItem", u"3eeaed31-f78e-4144-b8e8-077656517181", u"5");
    Value(e, u"Reverse", Bool(transition.IsReversed()));
    Value(e, u"Direction", UInt(transition.GetDirection()));
    Value(e, u"EndPercent", Double(transition.GetEndPercent()));
    Value(e, u"SequenceID", Int(importer.GetSequenceNumber()));
    Value(e, u"AntiAliasQuality", u"1");
    Value(e, u"BorderColor", u"0,0,0");
    Value(e, u"BorderWidth", u"0.0");
    Value(e, u"EndPosition", u"0.5,0.5");
    Value(e, u"StartPercent", Double(transition.GetStartPercent()));
    Value(e, u"StartPosition", u"0.5,0.5");
    Value(e, u"CenterPosition", u"0.5,0.5");
    Value(e, u"SwitchSources", u"false");

    Element* item = Level(e, u"TransitionTrackItem", u"2");
    Value(item, u"Alignment", Int(transition.GetCutPoint()));
    Value(item, u"MatchName", transition.GetMatchName());
    Element* trackItem = Level(item, u"TrackItem", u"3");
    // The element stores an end, not a length: a start of 200 and a length of 50 give 250.
    Value(trackItem, u"End", Int(transition.GetStart() + transition.GetLength()));
    Level(trackItem, u"Node", u"1");
    Value(trackItem, u"Type", u"2");
    Value(trackItem, u"Start", Int(transition.GetStart()));
    Value(trackItem, u"MediaType", kVideoMediaType);
    Value(trackItem, u"TrackIndex", UInt(transition.GetTrackIndex()));
    Value(trackItem, u"TrackRefCount", u"1");
    // Goes back to the TransitionTrackItem level, so these values follow the nested TrackItem and
    // do not belong to it.
    Value(item, u"DisplayName", transition.GetDisplayName());
    Value(item, u"HasIncomingClip", Bool(transition.HasIncomingClip()));
    Value(item, u"HasOutgoingClip", Bool(transition.HasOutgoingClip()));
}

} // namespace TessAAFImport

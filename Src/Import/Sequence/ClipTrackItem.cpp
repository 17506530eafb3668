/*
 * Writes one timeline item as XML and ties it to its sub-clip, clip and component chain by
 * ObjectID. The work is split because the base constructor cannot reach the subclass's virtual
 * functions: it opens the element, and Write later fills the level kept in mClipTrackItem. Write
 * also sets mTrackItemChildren, the list of child references that SetHeadTransition extends
 * afterwards. The layer's tick values must be stored before construction, because start and end
 * are read there.
 */
#include "Import/Sequence/ClipTrackItem.h"

#include "Model/TessAAFComposition.h"
#include "Model/TessAAFLayer.h"
#include "Model/TextFormat.h"

namespace TessAAFImport {

// The end is derived from start and length: a layer at tick 100 with a length of 50 ends at 150.
ClipTrackItem::ClipTrackItem(ProjectDocument& importer, XmlUtils::TextView elementName, XmlUtils::TextView classID,
                             XmlUtils::TextView version, uint32_t trackIndex, const TessAAF::Layer& layer)
    : ProjectObject(importer), mTrackIndex(trackIndex), mStartTicks(layer.GetStartTicks()),
      mEndTicks(layer.GetStartTicks() + layer.GetLengthTicks())
{
    mElement = WriteHeader(importer, elementName, classID, version);
    mClipTrackItem = XmlUtils::AppendVersionedChild(mElement, u"ClipTrackItem", u"2");
    XmlUtils::AppendChild(mClipTrackItem, u"IsMuted", u"false");
}

ClipTrackItem::~ClipTrackItem() = default;

void ClipTrackItem::Write(ProjectDocument& importer, uint32_t trackIndex, TessAAF::Layer& layer,
                          TessAAF::Composition& composition)
{
    ProjectDocument& project = importer;
    Text masterClipID;
    Text masterClipName;
    // A nested sequence is looked up by its source mob, anything else by its media mob. If the ID
    // is still empty after this, Write stops before it creates a clip or chain.
    if (layer.IsNestedSequence()) {
        if (const SequenceInfo* info = project.FindSequence(layer.GetSourceMobID())) {
            masterClipID = info->masterClipID;
            masterClipName = info->name;
        }
    } else if (const MasterClipInfo* info = project.FindMasterClip(layer.GetMediaMobID())) {
        masterClipID = info->masterClipID;
        masterClipName = info->name;
    }
    if (masterClipID.empty())
        return;
    const Text subClipName = layer.GetClipName().empty() ? masterClipName : layer.GetClipName();

    mClip.reset(CreateClip(importer, trackIndex, layer, composition));
    mChain.reset(CreateComponentChain(importer, layer, composition, trackIndex));
    // A null clip or chain gives an empty ID; without a chain ID the Child reference further down
    // is left out.
    const Text clipID = mClip ? mClip->GetObjectID() : Text();
    const Text chainID = mChain ? mChain->GetObjectID() : Text();

    XmlUtils::Element* owner = XmlUtils::AppendVersionedChild(mClipTrackItem, u"ComponentOwner", u"1");
    XmlUtils::AppendObjectRef(owner, u"Components", chainID);
    mSubClip = std::make_unique<SubClipObject>(project, subClipName, masterClipID, clipID);
    XmlUtils::AppendObjectRef(mClipTrackItem, u"SubClip", mSubClip->GetObjectID());

    project.AddChildClip(masterClipID, clipID);

    XmlUtils::Element* trackItem = XmlUtils::AppendVersionedChild(mClipTrackItem, u"TrackItem", u"3");
    XmlUtils::AppendChild(trackItem, u"End", Int64ToText(mEndTicks));
    XmlUtils::Element* node = XmlUtils::AppendVersionedChild(trackItem, u"Node", u"1");
    mTrackItemChildren = XmlUtils::AppendVersionedChild(node, u"Children", u"1");
    XmlUtils::AppendReference(mTrackItemChildren, u"Child", mSubClip->GetObjectID());
    if (!chainID.empty())
        XmlUtils::AppendReference(mTrackItemChildren, u"Child", chainID);
    XmlUtils::AppendChild(trackItem, u"Type", u"1");
    XmlUtils::AppendChild(trackItem, u"Start", Int64ToText(mStartTicks));
    XmlUtils::AppendChild(trackItem, u"MediaType", MediaType());
    XmlUtils::AppendChild(trackItem, u"TrackIndex", UIntToText(trackIndex));
    XmlUtils::AppendChild(trackItem, u"TrackRefCount", u"1");
    XmlUtils::AppendChild(mClipTrackItem, u"LinkRefCount", u"1");
    XmlUtils::AppendChild(mClipTrackItem, u"GroupRefCount", u"0");
}

void ClipTrackItem::SetHeadTransition(const Text& transitionID)
{
    XmlUtils::AppendObjectRef(mClipTrackItem, u"HeadTransition", transitionID);
    // The children list is null when Write returned early, and then only the HeadTransition
    // reference is added.
    if (mTrackItemChildren)
        XmlUtils::AppendReference(mTrackItemChildren, u"Child", transitionID);
}

} // namespace TessAAFImport


// TessAAFImport::ClipTrackItem: base of the clip track items. The constructor writes the object
// header and the "ClipTrackItem" level; the subclass constructor then calls Write, which asks the
// subclass for its clip, its component chain and its media type.
#pragma once
#include <cstdint>
#include <memory>

#include "Import/Sequence/Clip.h"
#include "Import/Chains/ComponentChain.h"
#include "Import/Objects/ProjectObject.h"
#include "Import/Objects/SubClipObject.h"

namespace TessAAF {
class Composition;
class Layer;
}

namespace TessAAFImport {

class ClipTrackItem : public ProjectObject {
public:
    ClipTrackItem(ProjectDocument& importer, XmlUtils::TextView elementName, XmlUtils::TextView classID,
                  XmlUtils::TextView version, uint32_t trackIndex, const TessAAF::Layer& layer);
    virtual ~ClipTrackItem();

    // The clip, chain and media type of the subclass.
    virtual Clip* CreateClip(ProjectDocument& importer, uint32_t trackIndex, TessAAF::Layer& layer,
                             TessAAF::Composition& composition) = 0;
    virtual ComponentChain* CreateComponentChain(ProjectDocument& importer, TessAAF::Layer& layer,
                                                 TessAAF::Composition& composition, uint32_t trackIndex) = 0;
    virtual const Text& MediaType() = 0;

    // Writes the rest of the item: component owner, sub-clip, the master clip's ChildClip entry and
    // the "TrackItem" level. An item whose master clip (or nested sequence) is unknown keeps only
    // what the constructor wrote.
    void Write(ProjectDocument& importer, uint32_t trackIndex, TessAAF::Layer& layer, TessAAF::Composition& composition);
    // Refers to the transition at the item's head.
    void SetHeadTransition(const Text& transitionID);

    uint32_t GetTrackIndex() const { return mTrackIndex; }
    XmlUtils::Element* GetElement() const { return mElement; }
    XmlUtils::Element* GetClipTrackItemLevel() const { return mClipTrackItem; }
    XmlUtils::Element* GetTrackItemChildren() const { return mTrackItemChildren; }
    int64_t GetStartTicks() const { return mStartTicks; }
    int64_t GetEndTicks() const { return mEndTicks; }
    Clip* GetClip() const { return mClip.get(); }
    ComponentChain* GetComponentChain() const { return mChain.get(); }

protected:
    uint32_t mTrackIndex;
    XmlUtils::Element* mElement = nullptr;
    XmlUtils::Element* mClipTrackItem = nullptr;
    XmlUtils::Element* mTrackItemChildren = nullptr;
    int64_t mStartTicks;
    int64_t mEndTicks;
    std::unique_ptr<SubClipObject> mSubClip;
    std::unique_ptr<ComponentChain> mChain;
    std::unique_ptr<Clip> mClip;
};

} // namespace TessAAFImport

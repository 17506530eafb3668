// TessAAFImport::ComponentChain: base of the component chains of clip track items and tracks.
// Writes the object header and the "ComponentChain" level with its Node/Children and Components
// lists; subclasses add their components and the "NextComponentID" value.
#pragma once
#include <cstdint>

#include "Import/Objects/ProjectObject.h"

namespace TessAAFImport {

class ComponentChain : public ProjectObject {
public:
    ComponentChain(ProjectDocument& importer, XmlUtils::TextView elementName, XmlUtils::TextView classID,
                   XmlUtils::TextView version);
    virtual ~ComponentChain() = default;

    // Lists a component in Children and Components; when the chain already carries a
    // "NextComponentID", that id is raised by one.
    void AddComponent(const Text& componentID);

    XmlUtils::Element* GetElement() const { return mElement; }
    XmlUtils::Element* GetChainLevel() const { return mChainLevel; }
    XmlUtils::Element* GetChildren() const { return mChildren; }
    XmlUtils::Element* GetComponents() const { return mComponents; }
    int32_t GetNextComponentID() const { return mNextComponentID; }

protected:
    // Writes "NextComponentID" on the chain level (subclasses, once their own components are in).
    void WriteNextComponentID(int32_t next);

    int32_t mNextComponentID = 1;
    XmlUtils::Element* mElement = nullptr;
    XmlUtils::Element* mChainLevel = nullptr;
    XmlUtils::Element* mChildren = nullptr;
    XmlUtils::Element* mComponents = nullptr;
};

} // namespace TessAAFImport

// Base of every import writer: a project object of the host project XML.
//
// Object scheme: every object is an element appended to the document root, named after the host
// class, with the attributes "ObjectID" (decimal, unique, 41 upwards in the order in which each
// object first needs its id), "ClassID" (lower-case GUID text) and "Version". Base-class levels
// and lists are child elements with their own "Version"; single references are children with
// "ObjectRef"; list entries carry "Index" (the number of element siblings before them) and
// "ObjectRef" (XmlUtils::AppendReference). Template objects may use ObjectUID/ObjectURef instead.
#pragma once

#include "Import/Run/ProjectDocument.h"
#include "ProjectXml/XmlUtils.h"

namespace TessAAFImport {

class ProjectObject {
public:
    explicit ProjectObject(ProjectDocument& importer) : mImporter(importer) {}

    // The object's id, taken from the importer when first needed.
    const Text& GetObjectID();

    // Appends the object element to the root with ObjectID, ClassID and Version, and enters it
    // into the object index when one is published (an entry already there is kept).
    XmlUtils::Element* WriteHeader(ProjectDocument& importer, XmlUtils::TextView elementName,
                                     XmlUtils::TextView classID, XmlUtils::TextView version);

protected:
    ProjectDocument& mImporter;
    Text mObjectID;
};

} // namespace TessAAFImport

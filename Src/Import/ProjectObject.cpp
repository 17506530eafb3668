/*
 * Gives a project object its ID and its header element under the document root. The ID is drawn on
 * first need, by GetObjectID or WriteHeader, and then kept, so a reference written before the
 * element carries the same ID.
 */
#include "Import/ProjectObject.h"

namespace TessAAFImport {

const Text& ProjectObject::GetObjectID()
{
    if (mObjectID.empty())
        mObjectID = mImporter.NextObjectID();
    return mObjectID;
}

XmlUtils::Element* ProjectObject::WriteHeader(ProjectDocument& importer, XmlUtils::TextView elementName,
                                                XmlUtils::TextView classID, XmlUtils::TextView version)
{
    XmlUtils::Element* e = XmlUtils::AppendChild(importer.GetRootElement(), elementName);
    if (mObjectID.empty())
        mObjectID = importer.NextObjectID();
    e->setAttribute(u"ObjectID", mObjectID.c_str());
    e->setAttribute(u"ClassID", Text(classID).c_str());
    e->setAttribute(u"Version", Text(version).c_str());
    // The index is optional; without one, the element is appended but not registered under its ID.
    if (XmlUtils::ObjectIndex* index = XmlUtils::GetObjectIndex())
        index->emplace(mObjectID, e);
    return e;
}

} // namespace TessAAFImport

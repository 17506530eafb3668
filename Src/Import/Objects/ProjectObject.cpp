/*
 * Gives project objects their ids and writes the element header they share.
 */
#include "Import/Objects/ProjectObject.h"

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
    // An empty text means no id yet. One already handed out by GetObjectID is kept, so references
    // written before the element still match it.
    if (mObjectID.empty())
        mObjectID = importer.NextObjectID();
    e->setAttribute(u"ObjectID", mObjectID);
    e->setAttribute(u"ClassID", classID);
    e->setAttribute(u"Version", version);
    importer.IndexObject(mObjectID, e);
    return e;
}

} // namespace TessAAFImport

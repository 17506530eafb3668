/*
 * Writes markers into the project XML as one list object plus separate marker objects that it
 * refers to by id. Both constructors write their elements at once; AddMarker then links an
 * existing marker into the two containers that the list's constructor left open.
 */
#include "Import/Objects/MarkersObject.h"

#include "Model/TextFormat.h"

namespace TessAAFImport {

MarkerObject::MarkerObject(ProjectDocument& importer, int64_t time, const Text& name, const Text& comments)
    : ProjectObject(importer), mTime(time), mName(name), mComments(comments)
{
    XmlUtils::Element* e = WriteHeader(importer, u"Marker", u"a45508e0-3ff7-4d04-90a7-2e0dfff4c910", u"2");
    XmlUtils::AppendChildText(e, u"Name", mName);
    XmlUtils::AppendVersionedChild(e, u"Node", u"1");
    XmlUtils::AppendChild(e, u"Time", Int64ToText(mTime));
    XmlUtils::AppendChildText(e, u"Comments", mComments);
    XmlUtils::AppendChild(e, u"Duration");
}

MarkersObject::MarkersObject(ProjectDocument& importer) : ProjectObject(importer)
{
    XmlUtils::Element* e = WriteHeader(importer, u"Markers", u"bee50706-b524-416c-9f03-b596ce5f6866", u"2");
    XmlUtils::Element* node = XmlUtils::AppendVersionedChild(e, u"Node", u"1");
    mChildren = XmlUtils::AppendVersionedChild(node, u"Children", u"1");
    mMarkers = XmlUtils::AppendVersionedChild(e, u"Markers", u"1");
}

void MarkersObject::AddMarker(MarkerObject& marker)
{
    // Each marker is entered twice under the same id, here and in the timed list below. Only its
    // id and time are copied, so the marker object need not outlive the call. Adding a marker
    // again lists it again.
    XmlUtils::AppendReference(mChildren, u"Child", marker.GetObjectID());
    XmlUtils::Element* entry = XmlUtils::AppendVersionedChild(mMarkers, u"Marker", u"1");
    XmlUtils::SetIndexAttribute(mMarkers, entry);
    XmlUtils::AppendChild(entry, u"First", Int64ToText(marker.GetTime()));
    XmlUtils::AppendObjectRef(entry, u"Second", marker.GetObjectID());
}

} // namespace TessAAFImport

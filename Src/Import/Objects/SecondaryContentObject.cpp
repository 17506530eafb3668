#include "Import/Objects/SecondaryContentObject.h"

#include "Import/Objects/ImportObjectHelpers.h"
#include "ProjectXml/XmlUtils.h"

namespace TessAAFImport {

using namespace ObjectXml;

SecondaryContentObject::SecondaryContentObject(ProjectDocument& importer, const kvocore::UTF16String& contentID,
                                               uint32_t channelIndex)
    : ProjectObject(importer)
{
    Element* e = WriteHeader(importer, u"SecondaryContent", u"f9d004b5-cb04-4e2f-af6f-64fadc2c4be9", u"1");
    // The reference is set even when the content has no id.
    XmlUtils::AppendObjectRef(e, u"Content", contentID);
    Value(e, u"ChannelIndex", UInt(channelIndex));
}

} // namespace TessAAFImport

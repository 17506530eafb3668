/*
 * Writes the pan processor through the shared pan layout writer, passing an empty parameter ID
 * because no parameter object is made here.
 */
#include "Import/Chains/DefaultPanProcessorObject.h"

#include "Import/Params/AudioObjectLayouts.h"

namespace TessAAFImport {

DefaultPanProcessorObject::DefaultPanProcessorObject(ProjectDocument& importer) : ProjectObject(importer)
{
    ObjectXml::Element* e =
        WriteHeader(importer, u"DefaultPanProcessor", u"33a94282-ee2c-11d5-abc4-c1cd7f9e3c10", u"1");
    WritePanProcessor(e, ObjectXml::SampleTicks(importer), u"0", u"1", u"0", {});
}

} // namespace TessAAFImport

/*
 * Makes a Balance parameter object, which takes nothing from the track, and writes the stereo
 * processor level that refers to it by object ID.
 */
#include "Import/Chains/StereoToStereoPanProcessorObject.h"

#include "Import/Params/AudioObjectLayouts.h"

namespace TessAAFImport {

StereoToStereoPanProcessorObject::StereoToStereoPanProcessorObject(ProjectDocument& importer) : ProjectObject(importer)
{
    ObjectXml::Element* e =
        WriteHeader(importer, u"StereoToStereoPanProcessor", u"7bf86a01-efbe-11d5-abc4-c1ce2b1e9090", u"1");
    mBalance = std::make_unique<BalanceParamObject>(importer);
    WritePanProcessor(e, ObjectXml::SampleTicks(importer), u"1", u"1", u"1", mBalance->GetObjectID());
}

} // namespace TessAAFImport

/*
 * Makes a Pan parameter object from the composition and track, then writes the processor level
 * that refers to it by object ID.
 */
#include "Import/Chains/MonoToStereoPanProcessorObject.h"

#include "Import/Params/AudioObjectLayouts.h"
#include "Model/AAFTrack.h"
#include "Model/TessAAFComposition.h"

namespace TessAAFImport {

MonoToStereoPanProcessorObject::MonoToStereoPanProcessorObject(ProjectDocument& importer, const TessAAF::Composition& composition,
                                                               const AAF::Track* track)
    : ProjectObject(importer)
{
    ObjectXml::Element* e = WriteHeader(importer, u"MonoToStereoPanProcessor", u"33a94283-ee2c-11d5-abc4-c1cd7f9e3c10", u"1");
    // Must come before WritePanProcessor, which needs the new parameter's object ID.
    mPan = std::make_unique<PanParamObject>(importer, composition, track);
    WritePanProcessor(e, ObjectXml::SampleTicks(importer), u"0", u"0", u"1", mPan->GetObjectID());
}

} // namespace TessAAFImport

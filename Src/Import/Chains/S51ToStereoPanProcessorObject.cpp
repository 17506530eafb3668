/*
 * Makes a Pan parameter object from the composition and track, then writes the 5.1 processor level
 * that refers to it by object ID.
 */
#include "Import/Chains/S51ToStereoPanProcessorObject.h"

#include "Import/Params/AudioObjectLayouts.h"
#include "Model/AAFTrack.h"
#include "Model/TessAAFComposition.h"

namespace TessAAFImport {

S51ToStereoPanProcessorObject::S51ToStereoPanProcessorObject(ProjectDocument& importer, const TessAAF::Composition& composition,
                                                               const AAF::Track* track)
    : ProjectObject(importer)
{
    ObjectXml::Element* e = WriteHeader(importer, u"S51ToStereoPanProcessor", u"52454004-efca-11d5-abc4-c1cf8f1e2ca0", u"1");
    // Must come before WritePanProcessor, which needs the new parameter's object ID.
    mPan = std::make_unique<PanParamObject>(importer, composition, track);
    WritePanProcessor(e, ObjectXml::SampleTicks(importer), u"2", u"2", u"1", mPan->GetObjectID());
}

} // namespace TessAAFImport

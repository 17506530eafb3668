/*
 * Writes the Opacity parameter as a slider from 0.0 to 100.0. SliderFromList turns the layer's
 * opacity keyframes into a layout, and WriteVideoParamValues writes that under the header element.
 */
#include "Import/Params/OpacityParamObject.h"

#include "Import/Params/VideoObjectLayouts.h"
#include "Model/TessAAFLayer.h"

namespace TessAAFImport {

using namespace ObjectXml;

OpacityParamObject::OpacityParamObject(ProjectDocument& importer, TessAAF::Layer& layer) : ProjectObject(importer)
{
    Element* e = WriteHeader(importer, u"VideoComponentParam", kSliderParamClassID, u"7");
    // CurrentValue stays "0.0" whatever the keyframes hold.
    WriteVideoParamValues(e, SliderFromList(u"Opacity", layer.GetOpacityKeyframes(), u"0.0", u"100.0", u"2"));
}

} // namespace TessAAFImport

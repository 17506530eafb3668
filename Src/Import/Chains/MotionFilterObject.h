// The intrinsic motion filter of a video clip (component ID 2): position, scale, rotation and
// anchor point from the layer's keyframe lists.
#pragma once
#include "Import/Objects/ProjectObject.h"

class KeyframeList;

namespace TessAAF {
class Layer;
}

namespace TessAAFImport {


class MotionFilterObject : public ProjectObject {
public:
    MotionFilterObject(ProjectDocument& importer, TessAAF::Layer& layer);

    // Uniform when neither scale list holds timed keyframes and their start values are the same
    // text.
    static bool IsUniformScale(const KeyframeList* scaleX, const KeyframeList* scaleY);
};

} // namespace TessAAFImport

// A parameter of one of the control types 2 (slider), 4 (checkbox), 5 (colour) and 7 (choice),
// with or without a keyframe list (the chroma key parameters).
#pragma once
#include <cstdint>
#include <string_view>

#include "Import/Objects/ProjectObject.h"

class KeyframeList;

namespace TessAAFImport {


class ControlParamObject : public ProjectObject {
public:
    ControlParamObject(ProjectDocument& importer, uint32_t controlType, std::u16string_view name,
                       const KeyframeList* list);
};

} // namespace TessAAFImport

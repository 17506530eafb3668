// One channel of an audio clip: its content (media or sequence source) and channel index.
#pragma once
#include <cstdint>

#include "Import/Objects/ProjectObject.h"

namespace TessAAFImport {


class SecondaryContentObject : public ProjectObject {
public:
    SecondaryContentObject(ProjectDocument& importer, const kvocore::UTF16String& contentID, uint32_t channelIndex);
};

} // namespace TessAAFImport

// MXFMetadataRef: shared handle of one MXF file's loaded header metadata. Copies
// share one atomic use count; the last copy deletes the metadata when the handle
// owns it (a handle made with a non-owning deleter never deletes it).
#pragma once
#include <memory>

namespace MXF { class HeaderMetadata; }

using MXFMetadataRef = std::shared_ptr<const MXF::HeaderMetadata>;

// Checks every "Sequence" of a project document for the audio and video structure that the
// object writers give it, read by position as the export reads it. One line per fault.
#pragma once
#include <string>
#include <vector>

#include "Import/Run/ProjectDocument.h"

namespace ReadBack {

struct SequenceCounts {
    int sequences = 0;
    int audioTracks = 0;
    int videoTracks = 0;
    int audioItems = 0;
    int videoItems = 0;
    int transitions = 0;
    int importedFilters = 0;
};

std::vector<std::string> SequenceStructureFaults(TessAAFImport::ProjectDocument& doc, SequenceCounts* counts = nullptr);

} // namespace ReadBack

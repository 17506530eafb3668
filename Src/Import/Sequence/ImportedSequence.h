// ImportedSequence: the master clip that stands for an imported sequence, so that the sequence
// can be used as a clip elsewhere. It owns the SequenceObject and registers the sequence in the
// importer's sequence map.
#pragma once
#include "Import/Objects/MasterClipObject.h"

namespace TessAAF {
class Composition;
}

namespace TessAAFImport {

class ImportedSequence : public MasterClipObject {
public:
    ImportedSequence(ProjectDocument& importer, TessAAF::Composition& composition);
    ~ImportedSequence() override;

    SequenceObject& GetSequence() { return *mSequence; }
};

} // namespace TessAAFImport

// "ClipProjectItem": the project item of a master clip or of a sequence, listed under the
// template's root project item by the caller.
#pragma once
#include <memory>
#include <vector>

#include "Import/Objects/MasterClipObject.h"
#include "Import/Objects/ProjectObject.h"

namespace TessAAF {
class Composition;
class Footage;
}

namespace TessAAFImport {


class ClipProjectItemObject : public ProjectObject {
public:
    // The master clip of a non-empty source group.
    ClipProjectItemObject(ProjectDocument& importer, const std::vector<TessAAF::Footage*>& sources);
    // The master clip that stands for a composition (an ImportedSequence).
    ClipProjectItemObject(ProjectDocument& importer, TessAAF::Composition& composition);
    ~ClipProjectItemObject();

    const Text& GetName() const { return mName; }
    MasterClipObject& GetMasterClip() { return *mMasterClip; }

private:
    void WriteElement(ProjectDocument& importer);

    Text mName;
    std::unique_ptr<MasterClipObject> mMasterClip;
};

// The master clip import of one kept source group: its project item, listed under the root
// project item. 1 done (also for an empty group, which imports nothing), 0 when it failed; what
// was written stays.
int32_t ImportMasterClip(ProjectDocument& importer, const std::vector<TessAAF::Footage*>& sources);

} // namespace TessAAFImport

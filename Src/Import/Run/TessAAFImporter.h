// TessAAFImport::Importer: the host-side AAF reader. It lets AAF::Importer walk the file, makes
// the host-side model objects through the reader's factory hooks, and writes what the hand-over
// hooks deliver into the host project: master clips for source groups, sequences for
// compositions. It is also the project document (the template, object ids, object index, root
// project item) and keeps the maps through which the writers find each other's objects.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "Import/Run/ProjectDocument.h"
#include "Reader/AAFImporter.h"
#include "Model/AAFTypes.h"

namespace AAF {
class Source;
class Composition;
}
namespace TessAAF {
class Composition;
class Footage;
}

namespace TessAAFImport {

class Importer : public AAF::Importer, public ProjectDocument {
public:
    // Loads the template beside the module (ProjectDocument); throws when it is unusable.
    Importer(const Text& modulePath, const Text& aafPath);
    ~Importer() override;

    // Factory hooks: the host-side model classes.
    std::unique_ptr<AAF::Source> NewSource() override;
    std::unique_ptr<AAF::Composition> NewComposition() override;
    std::unique_ptr<AAF::Clip> NewClip() override;
    std::unique_ptr<AAF::Track> NewTrack() override;
    std::unique_ptr<AAF::Transition> NewTransition() override;
    // A master mob's sources (or a clip composition's media) become one master clip.
    void AddSources(const std::vector<AAF::Source*>& sources) override;
    // Master clips are written from their sources and the project document alone, so the
    // master-mob pass may write them on its helper thread.
    bool AddSourcesMayRunApart() const override { return true; }
    // The closed file's memory.
    void AwaitFreedMemory() override { AwaitFileRelease(); }
    // A composition of the second pass: its duration, derived values and id text; it becomes a
    // sequence in ImportPendingCompositions.
    void AddComposition(AAF::Composition* composition) override;

    // Master clip import of one kept source group: 1 done, 0 when it failed.
    int32_t ImportSourceGroup(const std::vector<TessAAF::Footage*>& sources);
    // Sequence import of one composition: false when it failed (what was written stays).
    bool ImportComposition(TessAAF::Composition& composition);
    // Imports the compositions handed over since the last call, nested ones first.
    void ImportPendingCompositions();

private:
    std::vector<TessAAF::Composition*> mPendingCompositions; // owned by the reader
};

} // namespace TessAAFImport

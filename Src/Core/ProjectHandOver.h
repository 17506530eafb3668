// The finished project of an import, handed from the run to the driver without a file.
//
// The driver offers to take the project that a run would save at a path (ProjectHandOver, alive
// around the run); the run then hands over its finished document (HandOverProject) instead of
// writing it, and the driver streams it to the host. A run without an offer for its path saves
// the file as before.
#pragma once
#include <cstddef>
#include <memory>

#include "Platform/kvoString.h"

namespace TessAAF {

// Where the bytes of a project go, in order.
class ProjectBytesSink {
public:
    virtual ~ProjectBytesSink() = default;
    // False stops the writing.
    virtual bool Write(const char* data, size_t size) = 0;
};

// A finished project, written on request.
class FinishedProject {
public:
    virtual ~FinishedProject() = default;
    // Writes the whole project once; false when it stopped early (the sink refused, or the project
    // could not be written).
    virtual bool WriteTo(ProjectBytesSink& sink) = 0;
};

// The driver's offer for the run that saves its project at a path. Offers for other paths do not
// meet; what is handed over and not taken goes with the offer.
class ProjectHandOver {
public:
    explicit ProjectHandOver(const kvocore::UTF16String& projectPath);
    ~ProjectHandOver();
    ProjectHandOver(const ProjectHandOver&) = delete;
    ProjectHandOver& operator=(const ProjectHandOver&) = delete;

    // What the run handed over, or null when it saved the file (or handed nothing).
    std::unique_ptr<FinishedProject> Take();

private:
    friend bool ProjectWanted(const kvocore::UTF16String& projectPath);
    friend bool HandOverProject(const kvocore::UTF16String& projectPath, std::unique_ptr<FinishedProject>& project);
    kvocore::UTF16String mPath;
    std::unique_ptr<FinishedProject> mProject;
};

// For the run: true when a driver waits for the project of this path.
bool ProjectWanted(const kvocore::UTF16String& projectPath);
// For the run: gives the project to the driver that waits for it (project is then null); false,
// with project left as it was, when none waits.
bool HandOverProject(const kvocore::UTF16String& projectPath, std::unique_ptr<FinishedProject>& project);

} // namespace TessAAF

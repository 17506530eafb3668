/*
 * Matches a finished project to the driver waiting for it, through a process-wide list of offers
 * keyed by path. An offer joins the list when constructed and leaves it when destroyed; in
 * between, a run fills its slot and the driver empties it with Take. One mutex guards the list and
 * the slots.
 */
#include "Core/ProjectHandOver.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace TessAAF {

namespace {

// The offers standing, by path; one lock for the list and the offers' slots.
std::mutex& OffersLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<ProjectHandOver*>& Offers()
{
    static std::vector<ProjectHandOver*> offers;
    return offers;
}

} // namespace

ProjectHandOver::ProjectHandOver(const kvocore::UTF16String& projectPath) : mPath(projectPath)
{
    std::lock_guard<std::mutex> lock(OffersLock());
    Offers().push_back(this);
}

ProjectHandOver::~ProjectHandOver()
{
    // Moved out under the lock but destroyed after it, so a project's destructor can't deadlock by
    // calling back into these functions.
    std::unique_ptr<FinishedProject> left;
    {
        std::lock_guard<std::mutex> lock(OffersLock());
        auto& offers = Offers();
        offers.erase(std::remove(offers.begin(), offers.end(), this), offers.end());
        left = std::move(mProject);
    }
    try {
        left.reset();
    } catch (...) {
    }
}

std::unique_ptr<FinishedProject> ProjectHandOver::Take()
{
    std::lock_guard<std::mutex> lock(OffersLock());
    return std::move(mProject);
}

bool ProjectWanted(const kvocore::UTF16String& projectPath)
{
    // The lock ends with this call, so the answer can be out of date by the time of
    // HandOverProject, whose own result decides.
    std::lock_guard<std::mutex> lock(OffersLock());
    for (ProjectHandOver* offer : Offers())
        if (offer->mPath == projectPath && !offer->mProject)
            return true;
    return false;
}

bool HandOverProject(const kvocore::UTF16String& projectPath, std::unique_ptr<FinishedProject>& project)
{
    if (!project)
        return false;
    std::lock_guard<std::mutex> lock(OffersLock());
    for (ProjectHandOver* offer : Offers()) {
        // A filled offer is passed over: with two offers for one path, a second project goes to
        // the second offer.
        if (offer->mPath == projectPath && !offer->mProject) {
            offer->mProject = std::move(project);
            return true;
        }
    }
    return false;
}

} // namespace TessAAF

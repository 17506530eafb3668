// "ClipLoggingInfo": the logging values of a master clip or of the master clip of a sequence.
#pragma once
#include <cstdint>

#include "Import/Objects/ProjectObject.h"

namespace TessAAF {
class Composition;
class Footage;
}

namespace TessAAFImport {

class ClipLoggingInfoObject : public ProjectObject {
public:
    // From the first source of a master clip; the clip name is the master clip's name.
    ClipLoggingInfoObject(ProjectDocument& importer, const TessAAF::Footage& source, const Text& clipName);
    // From a composition.
    ClipLoggingInfoObject(ProjectDocument& importer, const TessAAF::Composition& composition);

    int64_t GetMediaInPoint() const { return mMediaInPoint; }
    int64_t GetMediaOutPoint() const { return mMediaOutPoint; }
    int32_t GetTimecodeFormat() const { return mTimecodeFormat; }

private:
    void Write(ProjectDocument& importer);

    int64_t mMediaInPoint = 0;
    int64_t mMediaOutPoint = 0;
    int64_t mMediaFrameRate = 0;
    Text mClipName;
    Text mTapeName;
    int32_t mTimecodeFormat = 999;
};

} // namespace TessAAFImport

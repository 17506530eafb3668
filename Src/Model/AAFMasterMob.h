// AAF::MasterMob: a master mob with the sources read for it. The sources are
// listed, not owned: the reader owns them.
#pragma once
#include <cstdint>
#include <vector>
#include "Model/AAFMob.h"
#include "Model/AAFSource.h"

namespace AAF {

class MasterMob : public Mob {
public:
    MasterMob() = default;
    ~MasterMob() override = default;

    uint32_t GetChannelCount() const { return mChannelCount; }
    void SetChannelCount(uint32_t n) { mChannelCount = n; }

    const std::vector<Source*>& GetSources() const { return mSources; }
    void AddSource(Source* source) { if (source) mSources.push_back(source); }

    // The media files already met for this mob.
    const std::vector<kvocore::UTF16String>& GetMediaPaths() const { return mMediaPaths; }
    void AddMediaPath(const kvocore::UTF16String& path) { mMediaPaths.push_back(path); }
    bool HasMediaPath(const kvocore::UTF16String& path) const;

private:
    uint32_t mChannelCount = 0;
    std::vector<Source*> mSources;
    std::vector<kvocore::UTF16String> mMediaPaths;
};

} // namespace AAF

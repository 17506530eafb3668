// The export's records of component chains, components, parameters and keyframes.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Export/ProjectRecords.h"

namespace TessAAFExport {

// One piece of keyframe text: the time before the first ",", the value up to the second ","
// (or to the end of the piece when there is no second ",").
class KeyframeRecord {
public:
    explicit KeyframeRecord(std::string_view piece);
    int64_t GetTime() const { return mTime; }
    const Text& GetValue() const { return mValue; }

private:
    int64_t mTime = 0;
    Text mValue;
};

// The pieces that a ";" ends, in order; text after the last ";" is dropped.
std::vector<KeyframeRecord> SplitKeyframes(std::string_view text);

class ParamRecord : public Item {
public:
    ParamRecord(const Element* e, const ExportProject& project);
    const std::vector<KeyframeRecord>& GetKeyframes() const { return mKeyframes; }
    const KeyframeRecord& GetStartKeyframe() const { return mStartKeyframe; }

private:
    std::vector<KeyframeRecord> mKeyframes;
    KeyframeRecord mStartKeyframe;
};

class VideoComponentChainRecord : public Item {
public:
    VideoComponentChainRecord(const Element* e, const ExportProject& project);
    const std::vector<const Element*>& GetComponents() const { return mComponents; }

private:
    std::vector<const Element*> mComponents;
};

class AudioComponentChainRecord : public Item {
public:
    AudioComponentChainRecord(const Element* e, const ExportProject& project);
    int32_t GetChannelType() const { return mChannelType; }
    const std::vector<const Element*>& GetComponents() const { return mComponents; }

private:
    int32_t mChannelType = 0;
    std::vector<const Element*> mComponents;
};

class VideoFilterComponentRecord : public Item {
public:
    VideoFilterComponentRecord(const Element* e, const ExportProject& project);
    const std::vector<const Element*>& GetParams() const { return mParams; }
    const Text& GetMatchName() const { return mMatchName; }

private:
    std::vector<const Element*> mParams;
    Text mMatchName;
};

class AudioFilterComponentRecord : public Item {
public:
    AudioFilterComponentRecord(const Element* e, const ExportProject& project);
    const std::vector<const Element*>& GetParams() const { return mParams; }
    const Text& GetMatchName() const { return mMatchName; }

private:
    std::vector<const Element*> mParams;
    Text mMatchName;
};

class AudioComponentParamsRecord : public Item {
public:
    AudioComponentParamsRecord(const Element* e, const ExportProject& project);
    const std::vector<const Element*>& GetParams() const { return mParams; }

private:
    std::vector<const Element*> mParams;
};

class PanProcessorRecord : public Item {
public:
    PanProcessorRecord(const Element* e, const ExportProject& project);
    // Null when the processor lists no parameter.
    const ParamRecord* GetParam() const { return mParam.get(); }

private:
    std::unique_ptr<ParamRecord> mParam;
};

} // namespace TessAAFExport

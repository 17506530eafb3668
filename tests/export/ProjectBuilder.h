// Host projects in the import's object scheme, written as XML text for the export tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ExportTest {

inline constexpr int64_t kUnset = -101606400000000000LL;
inline constexpr int64_t kFrame2997 = 8475667200LL; // ticks per frame
inline constexpr int64_t kFrame25 = 10160640000LL;
inline constexpr int64_t kSample48k = 5292000LL;
inline constexpr int64_t kSample44k = 5760000LL;

class ProjectBuilder {
public:
    // The project's video rate in ticks per frame (0: no ProjectSettings at all).
    explicit ProjectBuilder(int64_t frameTicks = kFrame2997);

    struct Media {
        std::string path = "/media/shot.mov";
        bool video = true;
        int audioChannelType = -1; // -1 none, else the AudioStream's ChannelType
        int64_t duration = 3000 * kFrame2997;
        int64_t frameTicks = kFrame2997;
        std::string frameRect = "0,0,1920,1080"; // empty: no FrameRect
        bool still = false;
        int64_t start = 0;
        int64_t sampleTicks = kSample48k; // the audio stream's FrameRate
    };
    struct MasterClip {
        std::string name = "Shot";
        Media media;
        // Separate audio files, one mono stream each, after the first media's own audio.
        std::vector<std::string> channelFiles;
        int64_t startBoundary = kUnset;
        int64_t endBoundary = kUnset;
        int64_t videoIn = kUnset, videoOut = kUnset; // marks of the master clip's video clip
        bool monoAsStereo = false;
        int timecodeFormat = -1; // -1: no logging info
    };
    // The master clip's id; its clips and sources are kept for the track items.
    std::string AddMasterClip(const MasterClip& clip);
    // A master clip that stands for a sequence (a sequence used as a clip).
    std::string AddSequenceClip(const std::string& sequenceID, const std::string& name);

    // A component parameter: the start keyframe's value text and timed keyframes (ticks, value).
    struct Param {
        std::string value;
        std::vector<std::pair<int64_t, std::string>> keyframes;
    };
    // A filter component of a clip's chain: its match name and its parameters in order.
    struct Component {
        std::string matchName;
        std::vector<Param> params;
    };
    struct Transition {
        std::string matchName = "QRVX Cross Dissolve";
        int64_t start = 0, end = 0;
        bool incoming = true, outgoing = true;
        float startPercent = 0.0f, endPercent = 1.0f;
        bool reverse = false;
        int direction = 0;
        int antiAliasQuality = 1;
        std::string borderColor = "0,0,0";
        float borderWidth = 0.0f;
        bool audio = false;
    };
    // The id of a transition element, for the head and tail of track items.
    std::string AddTransition(const Transition& transition);

    struct Item {
        std::string masterClip; // id from AddMasterClip or AddSequenceClip
        int64_t start = 0, end = 0, in = kUnset, out = kUnset;
        bool noSubClip = false;
        std::vector<int> channels = {}; // audio: SecondaryContent channel indices
        float speed = 1.0f;
        size_t audioSource = 0; // which of the master clip's audio sources an audio item plays
        std::vector<size_t> channelSources = {}; // per channel, its audio source (else audioSource)
        bool backwards = false;
        int frameHold = 0;
        std::vector<std::pair<std::string, int64_t>> clipMarkers = {}; // name, time
        // Ids of objects added with AddObject: the component chain, the head and tail transitions.
        std::string components = {}, head = {}, tail = {};
        // Components written with the item (instead of a chain added with AddObject).
        std::vector<Component> chain = {};
    };
    struct Track {
        std::vector<Item> items;
        std::string name = {};
        int channelType = 0;
        std::string audioTrackExtra = {}; // raw children of AudioTrack (panner, component owner)
        std::vector<Param> volume = {}, pan = {}; // audio: at most one each (the fader volume, the mono panner)
    };
    struct Sequence {
        std::string name = "Sequence";
        int64_t frameTicks = kFrame2997; // 0: no FrameRate in the video track group
        std::vector<Track> video;
        std::vector<Track> audio;
        std::vector<std::pair<std::string, int64_t>> markers;
        std::string properties; // extra children of Node/Properties
        bool noProperties = false;
        std::string id; // empty: the next id
    };
    std::string AddSequence(const Sequence& sequence);
    // Reserves an id for a sequence that is added later.
    std::string ReserveID() { return std::to_string(mNext++); }

    // An object of the element name with the next id and the body; its id.
    std::string AddObject(const std::string& name, const std::string& body) { return Element(name, Next(), body); }
    // Raw text appended to the project's body.
    void AddRaw(const std::string& xml) { mBody += xml; }
    std::string Xml() const;

private:
    struct Kept {
        std::string id, videoSource, audioSource;
        std::vector<std::string> audioSources;
        bool sequence = false;
    };
    std::string Next() { return std::to_string(mNext++); }
    std::string Element(const std::string& name, const std::string& id, const std::string& body);
    std::string AddMedia(const Media& media, bool forceMonoAudio, const std::string& path, std::string& videoStream,
                         std::string& audioStream);
    std::string AddItem(const Item& item, bool audio, int trackIndex);
    std::string AddParam(const Param& param);
    std::string AddChain(const std::vector<Component>& components, bool audio);
    const Kept* Find(const std::string& id) const;

    int mNext = 41;
    std::string mBody;
    std::vector<Kept> mKept;
};

} // namespace ExportTest

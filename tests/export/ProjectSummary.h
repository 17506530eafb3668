// A normalised text of a host project for comparisons across a round trip: master clips with
// their names, media paths, channels and rates; sequences with their tracks, every clip track
// item's start, end, in and out points, speed, frame hold and source, its components with their
// parameters and keyframes, the tracks' volume and pan, transitions and markers. Object ids, which
// differ between two imports, are left out; objects are named.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace ExportTest {

// What the summary holds; a false field leaves that part out.
struct SummaryOptions {
    bool transitions = true;
    bool markers = true;
    bool markersPastEnd = true; // markers at or past their sequence's end
    bool clipTimes = true;      // start and end of clip track items
    bool inPoints = true;       // of clip track items
    bool outPoints = true;
    bool clipSources = true;    // the master clip a track item plays
    bool mediaDurations = true; // of the master clips' streams
    bool audioTracks = true;
    bool speeds = true;  // playback speed and frame hold of clips
    bool effects = true; // components, their parameters and keyframes; track volume and pan
    // Sequences summarised by their name only.
    std::vector<std::string> sequencesByName;
};

// A parameter value text as compared: each number of an x:y or single value at three decimals,
// anything else as it stands.
std::string NormalisedValue(const std::string& text);

// One line per master clip (sorted), then per sequence (sorted by name) its track lines.
std::vector<std::string> SummariseProject(const std::filesystem::path& project, const SummaryOptions& options);
// The names of the sequences that play another sequence on one of their tracks.
std::vector<std::string> NestingSequences(const std::filesystem::path& project);

} // namespace ExportTest

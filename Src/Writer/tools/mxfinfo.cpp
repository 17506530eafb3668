// mxfinfo FILE [--json]: what the export reads from an MXF file's header metadata, one
// item per line (or as JSON): the operational pattern, the material and file packages,
// the material package's tracks, the picture and sound values and the essence position.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "MXF/MXFHeaderMetadata.h"
#include "Platform/kvoString.h"
#include "Writer/MXFLookups.h"
#include "Writer/MXFLookupHelpers.h"

namespace {

using MXF::HeaderMetadata;
using MXF::MetadataSet;
using MXF::Prop;

std::string Hex(const uint8_t* bytes, size_t size, const char* separator)
{
    std::string text;
    // Two digits and the terminating null need three bytes.
    char buffer[4];
    for (size_t i = 0; i < size; ++i) {
        // The separator goes between bytes only: 06 and 0e with "." give "06.0e".
        if (i != 0)
            text += separator;
        std::snprintf(buffer, sizeof buffer, "%02x", bytes[i]);
        text += buffer;
    }
    return text;
}

std::string Label(const MXF::UL& label)
{
    return Hex(label.data(), label.size(), ".");
}

std::string Umid(const std::optional<MXF::UMID>& umid)
{
    // A missing UMID prints as a word, so the line stays in the report. A plain UMID also converts
    // to the optional parameter.
    return umid ? Hex(umid->data(), umid->size(), "") : "none";
}

std::string JsonText(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// One printed item: a key and its value, the value already in JSON form for --json.
struct Item {
    std::string key;
    std::string text;
    // PrintJson writes this text as it stands, so it must already be valid JSON, with quotes where
    // it is a string.
    std::string json;
};

// Items are grouped by the part before the first '.' of their key for JSON.
class Report {
public:
    void Text(const std::string& key, const std::string& value) { mItems.push_back({key, value, JsonText(value)}); }
    void Number(const std::string& key, long long value)
    {
        mItems.push_back({key, std::to_string(value), std::to_string(value)});
    }
    void Bool(const std::string& key, bool value)
    {
        mItems.push_back({key, value ? "true" : "false", value ? "true" : "false"});
    }
    void Rational(const std::string& key, int64_t n, int64_t d)
    {
        // The fraction stays text in JSON too, so 30000/1001 is not rounded to a decimal number.
        const std::string text = std::to_string(n) + "/" + std::to_string(d);
        mItems.push_back({key, text, JsonText(text)});
    }

    void PrintText() const
    {
        for (const Item& item : mItems)
            std::printf("%s: %s\n", item.key.c_str(), item.text.c_str());
    }

    // Keys "a.b.c" become nested objects.
    void PrintJson() const
    {
        std::string out = "{";
        std::vector<std::string> open; // the path of the objects now open
        // True while the innermost open object has no member yet, so that no comma is written
        // before its first one.
        bool first = true;
        for (const Item& item : mItems) {
            std::vector<std::string> parts;
            size_t start = 0;
            for (;;) {
                const size_t dot = item.key.find('.', start);
                // For the last part dot is npos, and substr stops at the end of the key however
                // large the count is.
                parts.push_back(item.key.substr(start, dot - start));
                if (dot == std::string::npos)
                    break;
                start = dot + 1;
            }
            // The last part names the value itself; the parts before it name the objects around
            // it.
            const std::vector<std::string> path(parts.begin(), parts.end() - 1);
            // Counts the open objects that this key shares with the one before. After
            // "tracks.1.kind", the key "tracks.2.kind" shares only "tracks", so "1" is closed and
            // "2" opened inside the same object.
            size_t common = 0;
            while (common < open.size() && common < path.size() && open[common] == path[common])
                ++common;
            while (open.size() > common) {
                out += "}";
                open.pop_back();
                // The object just closed is itself a member of the one around it, so a comma must
                // follow.
                first = false;
            }
            while (open.size() < path.size()) {
                out += first ? "" : ",";
                out += JsonText(path[open.size()]) + ":{";
                open.push_back(path[open.size()]);
                // The new object is empty, so its first member gets no comma.
                first = true;
            }
            out += first ? "" : ",";
            out += JsonText(parts.back()) + ":" + item.json;
            first = false;
        }
        // The last item can leave several objects open; each needs its brace before the outermost
        // one closes.
        while (!open.empty()) {
            out += "}";
            open.pop_back();
        }
        out += "}";
        std::printf("%s\n", out.c_str());
    }

private:
    // The order matters for JSON: items of one group must be added one after another, since
    // PrintJson compares a key only with the objects still open and would otherwise write the same
    // object twice.
    std::vector<Item> mItems;
};

const char* TrackKind(const HeaderMetadata& m, const MetadataSet& track)
{
    // The kind comes from the data definition of the track's sequence; a track without a sequence
    // or definition, or with one of another sort, ends as "other".
    if (const MetadataSet* sequence = m.GetReference(track, Prop::Sequence)) {
        if (auto dd = m.GetUL(*sequence, Prop::DataDefinition)) {
            if (MXF::IsPictureDataDefinition(*dd))
                return "picture";
            if (MXF::IsSoundDataDefinition(*dd))
                return "sound";
            if (MXF::IsTimecodeDataDefinition(*dd))
                return "timecode";
        }
    }
    return "other";
}

// Fills the report section by section, which keeps the keys of each group together. The metadata
// comes in twice: m for direct look-ups and ref as the handle that the GetMXF functions take. The
// path is needed as well, because the essence position is looked up by file name.
void Describe(const HeaderMetadata& m, const MXFMetadataRef& ref, const std::string& path, Report& r)
{
    if (auto op = m.GetUL(m.Preface(), Prop::OperationalPattern))
        r.Text("operational_pattern", Label(*op));
    const MetadataSet* material = MXFInspection::FindMaterialPackage(m);
    MXF::UMID umid;
    // umid is printed only after a successful call.
    r.Text("material_package.uid", GetMXFMaterialUMID(ref, umid) ? Umid(umid) : "none");
    if (material)
        if (auto name = m.GetText(*material, Prop::PackageName))
            r.Text("material_package.name", kvocore::utility::UTF16ToUTF8(*name));
    const MetadataSet* filePackage = MXFInspection::FindFilePackage(m);
    r.Text("file_package.uid", Umid(filePackage ? m.GetUMID(*filePackage, Prop::PackageUID) : std::nullopt));

    uint32_t soundTracks = 0;
    if (material) {
        for (const MetadataSet* track : m.GetReferences(*material, Prop::Tracks)) {
            if (!MXF::IsTrack(track->kind))
                continue;
            // The key uses the track's ID and not its place in the list; a track without an ID is
            // shown as 0.
            const std::string key = "tracks." + std::to_string(m.GetUInt32(*track, Prop::TrackID).value_or(0));
            r.Text(key + ".kind", TrackKind(m, *track));
            if (auto rate = m.GetRational(*track, Prop::EditRate))
                r.Rational(key + ".edit_rate", rate->numerator, rate->denominator);
            if (const MetadataSet* sequence = MXFInspection::SequenceOf(m, track))
                if (auto duration = m.GetInt64(*sequence, Prop::Duration))
                    r.Number(key + ".duration", *duration);
            r.Text(key + ".source_package", Umid(MXFInspection::GetFirstSourceClipPackageUID(m, track)));
        }
        // Counts by asking for index 0, 1, 2 and so on until nothing is found: with two tracks the
        // calls for 0 and 1 succeed, the one for 2 fails and the count is 2. Without a material
        // package it stays 0 and the sound section is left out.
        while (MXFInspection::FindTimelineTrack(m, material, soundTracks))
            ++soundTracks;
    }

    // GetMXFPictureInfo has no result to tell that nothing was found, so without this test a file
    // lacking a picture descriptor would show a section of zeros.
    if (MXFInspection::FindPictureDescriptor(m)) {
        // Values that the file lacks keep these defaults, so a missing rectangle prints as 0 and a
        // missing aspect ratio as 0/0.
        MXFPictureInfo p;
        GetMXFPictureInfo(ref, p);
        auto rect = [&](const char* name, const MXFRect& rc) {
            r.Number(std::string("picture.") + name + "_width", rc.width);
            r.Number(std::string("picture.") + name + "_height", rc.height);
        };
        rect("stored", p.stored);
        rect("sampled", p.sampled);
        rect("display", p.display);
        r.Number("picture.horizontal_subsampling", p.horizontalSubsampling);
        r.Number("picture.vertical_subsampling", p.verticalSubsampling);
        // An optional value prints no line at all when absent, which tells it apart from a stored
        // 0.
        if (p.frameLayout)
            r.Number("picture.frame_layout", *p.frameLayout);
        r.Number("picture.line_map_0", p.videoLineMap[0]);
        r.Number("picture.line_map_1", p.videoLineMap[1]);
        r.Rational("picture.aspect_ratio", p.aspectRatio.numerator, p.aspectRatio.denominator);
        if (p.pictureEssenceCoding)
            r.Text("picture.coding", Label(*p.pictureEssenceCoding));
        r.Number("picture.format_code", GetMXFPictureFormatCode(ref));
        r.Bool("picture.is_5994", p.is5994);
    }

    // Tracks count from 1 here, as GetMXFSoundInfo expects, while the counting loop above starts
    // at index 0.
    for (uint32_t n = 1; n <= soundTracks; ++n) {
        // A new structure for each track keeps the values of the one before from showing through
        // where this track has none.
        MXFSoundInfo s;
        const bool complete = GetMXFSoundInfo(ref, n, s);
        const std::string key = "sound." + std::to_string(n);
        // These lines are printed even when the look-up was incomplete, then with whatever it
        // found or 0.
        r.Rational(key + ".edit_rate", s.editRateNumerator, s.editRateDenominator);
        r.Number(key + ".duration", s.duration);
        r.Bool(key + ".complete", complete);
        // Each value as the descriptor holds it, also when it lacks others.
        if (s.held.channelCount)
            r.Number(key + ".channels", *s.held.channelCount);
        if (s.held.quantizationBits)
            r.Number(key + ".bits", *s.held.quantizationBits);
        if (s.held.locked)
            r.Bool(key + ".locked", *s.held.locked);
        if (s.held.audioRefLevel)
            r.Number(key + ".audio_ref_level", *s.held.audioRefLevel);
        if (s.held.dialNorm)
            r.Number(key + ".dial_norm", *s.held.dialNorm);
        if (s.held.electroSpatialFormulation)
            r.Number(key + ".electro_spatial_formulation", *s.held.electroSpatialFormulation);
        // This figure is derived from other values, so it is shown only when the look-up had all
        // of them.
        if (complete)
            r.Number(key + ".bytes_per_second", s.bytesPerSecond);
        if (s.audioSamplingRate)
            r.Rational(key + ".sampling_rate", s.audioSamplingRate->numerator, s.audioSamplingRate->denominator);
        if (s.blockAlign)
            r.Number(key + ".block_align", *s.blockAlign);
        if (s.averageBytesPerSecond)
            r.Number(key + ".average_bytes_per_second", *s.averageBytesPerSecond);
    }

    int64_t length = 0;
    const int64_t offset = GetMXFEssenceBodyPosition(kvocore::utility::UTF8ToUTF16(path), length);
    r.Number("essence.offset", offset);
    // An offset of 0 means that no position was found, so the length is shown as 0 with it.
    r.Number("essence.length", offset != 0 ? length : 0);
}

} // namespace

int main(int argc, char** argv)
{
    const char* path = nullptr;
    bool json = false;
    // The option and the file may come in either order. A second file name clears path and sets
    // argc to 0, which ends the loop and leads to the usage message.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0)
            json = true;
        else if (!path)
            path = argv[i];
        else
            path = nullptr, argc = 0;
    }
    if (!path) {
        // Messages go to stderr, so stdout carries nothing but the report. The exit code is 2 for
        // wrong arguments, 1 for a file that cannot be read and 0 otherwise.
        std::fprintf(stderr, "usage: mxfinfo FILE [--json]\n");
        return 2;
    }
    MXF::FileSource file;
    std::string error;
    std::shared_ptr<const HeaderMetadata> metadata;
    // When Open fails, metadata stays null, so the one test below covers both failures and error
    // holds the text of the step that failed.
    if (file.Open(path, error))
        metadata = HeaderMetadata::Read(file, error);
    if (!metadata) {
        std::fprintf(stderr, "mxfinfo: %s: %s\n", path, error.c_str());
        return 1;
    }
    // All items are collected before anything is printed, so the text and JSON forms show the same
    // values in the same order.
    Report report;
    Describe(*metadata, metadata, path, report);
    if (json)
        report.PrintJson();
    else
        report.PrintText();
    return 0;
}

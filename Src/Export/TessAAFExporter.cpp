/*
 * Converts a project document into the media sources and compositions kept in the exporter. The
 * frame rate is settled first, then master clips become footage, sorted into whole clips, clips
 * with in or out points and duplicates, and after them the sequences are converted. A footage's
 * mob ID must be final before a composition is made from it, because the composition copies it.
 * The media source list must be complete before the source writer starts, since its helper reads
 * the list while sequences are being converted. At the end compositions are reordered so that
 * nested sequences precede their users, as far as cycles allow.
 */
#include "Export/TessAAFExporter.h"

#include <algorithm>
#include <unordered_map>

#include "Core/ConversionLog.h"
#include "Core/ProgressReporter.h"
#include "Export/SourceWriter.h"
#include "ProjectXml/XmlUtils.h"
#include "Model/TimeConversion.h"
#include "Writer/MXFLookups.h"

namespace TessAAFExport {
namespace {

// Without a reporter nothing can be cancelled.
bool IsCancelled(ProgressReporter* progress) { return progress && progress->IsCancelled(); }

// 0.01 progress at every step-th entry of a list; false when the user cancelled there.
bool ListStep(ProgressReporter* progress, size_t i, size_t step)
{
    // Callers pass a tenth of the list length: 20 entries give step 2 and ten reports, at i = 0, 2
    // and so on to 18. Fewer than ten entries give step 0, tested first because i % 0 is
    // undefined; such lists neither report nor notice a cancel.
    if (step == 0 || i % step != 0)
        return true;
    if (progress)
        progress->AddProgress(0.01f);
    return !IsCancelled(progress);
}

} // namespace

Exporter::Exporter(const Text& outputPath, const ExportSettings* settings, ProgressReporter* progress)
    : AAF::Exporter(outputPath, settings ? *settings : ExportSettings()), mProgress(progress)
{
    // Stands until a project supplies a usable rate.
    SetUnmarkedFrameRate(29.97);
}

Exporter::~Exporter() = default;

void Exporter::SetUnmarkedFrameRate(double rate)
{
    // An unusable rate changes nothing, so the floating-point rate and its rational form always
    // come from the same value.
    if (!IsUsableFrameRate(rate))
        return;
    mFrameRate = rate;
    mFrameRateRational = FrameRateToRational(rate);
}

bool Exporter::ConvertProjectFile(const Text& projectPath)
{
    std::unique_ptr<XmlUtils::Document> document;
    // The layout between elements is never read: leaving it out spares a third of the nodes.
    if (!XmlUtils::ParseFile(projectPath, document, XmlUtils::Layout::kDropBesideElements) || !document ||
        !document->getDocumentElement())
        return false;
    // The document is destroyed on return, so nothing kept in the exporter may point into it.
    return ConvertProject(*document);
}

bool Exporter::ReadProjectSettings(ExportProject& project)
{
    try {
        const Element* settings = Child(project.GetRoot(), u"ProjectSettings");
        ProjectSettingsRecord record(settings, project);
        const double rate = TicksPerUnitToRate(record.GetVideoSettings()->GetFrameRate());
        // A project without a usable rate keeps the converter's 29.97.
        SetUnmarkedFrameRate(rate);
        // Read back rather than copied from rate, because the setter may have refused the
        // project's value.
        mProjectFrameRate = GetFrameRate();
        return true;
    } catch (...) {
        return false;
    }
}

bool Exporter::ConvertProject(const XmlUtils::Document& document)
{
    try {
        ExportProject project(document, mProgress);
        // A failure here does not end the conversion; it goes on with the rate already set.
        ReadProjectSettings(project);
        if (mProgress)
            mProgress->AddProgress(0.2f);
        if (IsCancelled(mProgress))
            return false;

        std::vector<const MasterClipRecord*> masterClips;
        // Clips whose source is a sequence are left out here; the sequences have their own loop
        // below. Channel places are noted for all remaining clips before the first one is
        // converted.
        for (const auto& [id, element] : project.ObjectsInKeyOrder(u"MasterClip")) {
            const MasterClipRecord* record = project.GetMasterClip(element);
            if (!record->HasSequenceSource()) {
                masterClips.push_back(record);
                NoteChannelPlaces(*record, project);
            }
        }

        bool ok = true;
        std::vector<std::unique_ptr<TessAAF::Footage>> unique, partial, duplicates;
        // The first footage of the unique list with each media path.
        std::unordered_map<Text, const TessAAF::Footage*> firstWithPath;
        const size_t n = masterClips.size();
        for (size_t i = 0; ok && i < n; ++i) {
            auto footage = std::make_unique<TessAAF::Footage>();
            if (ConvertMasterClip(*masterClips[i], *footage, project)) {
                // One mark is enough to make a clip partial. It waits in its own list until all
                // whole clips are known.
                if (footage->GetClipIn() != kvomediatypes::kTime_Invalid ||
                    footage->GetClipOut() != kvomediatypes::kTime_Invalid) {
                    partial.push_back(std::move(footage));
                } else {
                    auto twin = firstWithPath.find(footage->GetMediaPath());
                    // Only in the legacy format, and only for MXF media, does a second whole clip
                    // on a path become a duplicate that takes the first one's mob ID. In other
                    // cases both stay separate sources.
                    if (twin != firstWithPath.end() && IsLegacyFormat() && IsMXFPath(footage->GetMediaPath())) {
                        footage->SetMasterMobID(twin->second->GetMasterMobID());
                        duplicates.push_back(std::move(footage));
                    } else {
                        // emplace does not overwrite, so the first footage keeps the path. The raw
                        // pointer survives the later moves between lists, as these move the
                        // unique_ptr and not the footage.
                        firstWithPath.emplace(footage->GetMediaPath(), footage.get());
                        unique.push_back(std::move(footage));
                    }
                }
            }
            // Counts clips that failed to convert as well, so progress follows the list; a cancel
            // ends the loop through ok.
            ok = ListStep(mProgress, i, n / 10);
        }

        for (auto& f : unique)
            mMediaSources.push_back(std::move(f));
        if (ok) {
            // Runs after the loop above so that a whole clip on the same path is found even when
            // it comes later in key order.
            for (auto& footage : partial) {
                if (footage->GetClipIn() != kvomediatypes::kTime_Invalid)
                    mSubclipStarts[footage->GetIDText()] = footage->GetClipIn().GetTicks();
                auto twin = firstWithPath.find(footage->GetMediaPath());
                auto composition = std::make_unique<TessAAF::Composition>();
                if (twin != firstWithPath.end()) {
                    // Must precede ConvertMarkedClip, which copies the mob ID into the
                    // composition. The subclip then refers to the whole clip's source, and its own
                    // footage stays out of the media sources.
                    footage->SetMasterMobID(twin->second->GetMasterMobID());
                    ConvertMarkedClip(*footage, *composition);
                    mOtherFootage.push_back(std::move(footage));
                } else {
                    // No whole clip uses this path, so the marked clip's footage becomes the media
                    // source itself.
                    ConvertMarkedClip(*footage, *composition);
                    mMediaSources.push_back(std::move(footage));
                }
                AddComposition(std::move(composition));
            }
            // These already carry their twin's mob ID and have no marks, so each becomes a subclip
            // over the full media.
            for (auto& footage : duplicates) {
                auto composition = std::make_unique<TessAAF::Composition>();
                ConvertMarkedClip(*footage, *composition);
                AddComposition(std::move(composition));
                mOtherFootage.push_back(std::move(footage));
            }
        }

        // The writer may now read mMediaSources from its helper thread, so nothing below may add
        // to that list.
        if (ok && mSourceWriter)
            mSourceWriter->Start();
        if (ok) {
            const auto sequences = project.ObjectsInKeyOrder(u"Sequence");
            const size_t s = sequences.size();
            for (size_t j = 0; ok && j < s; ++j) {
                auto composition = std::make_unique<TessAAF::Composition>();
                ConvertSequence(sequences[j].first, *composition, project);
                AddComposition(std::move(composition));
                if (mSourceWriter)
                    mSourceWriter->PostProgress();
                ok = ListStep(mProgress, j, s / 10);
            }
        }
        // Done after a cancel too, although the result is then false.
        OrderCompositions();
        return ok;
    } catch (...) {
        return false;
    }
}

void Exporter::AddComposition(std::unique_ptr<TessAAF::Composition> composition)
{
    if (composition)
        mCompositions.push_back(std::move(composition));
}

// Walks the uses depth first with an explicit stack, so deep nesting cannot exhaust the call
// stack. If A uses B and comes first in the list, A is opened, B is opened above it and finished,
// and the order becomes B, A.
void Exporter::OrderCompositions()
{
    // Subclips first, as written; sequences depth first, each after the sequences it uses.
    std::vector<std::unique_ptr<TessAAF::Composition>> ordered;
    // Maps an ID to its index in mCompositions. Entries are moved out but never erased during the
    // walk, so the indices stay valid. With equal IDs the first is found by its users, and the
    // others are still reached as roots.
    std::map<Text, size_t> sequenceAt;
    for (size_t i = 0; i < mCompositions.size(); ++i) {
        if (mCompositions[i]->IsSubclip())
            ordered.push_back(std::move(mCompositions[i]));
        else
            sequenceAt.emplace(mCompositions[i]->GetID(), i);
    }
    // kOpen means on the stack with uses still to follow, kDone means already moved to the ordered
    // list.
    enum State : uint8_t { kNew, kOpen, kDone };
    std::vector<State> state(mCompositions.size(), kNew);
    static const std::vector<Text> kNone;
    auto usesOf = [&](size_t i) -> const std::vector<Text>& {
        auto it = mSequenceUses.find(mCompositions[i]->GetID());
        return it == mSequenceUses.end() ? kNone : it->second;
    };
    for (size_t root = 0; root < mCompositions.size(); ++root) {
        // Null entries are subclips, or sequences already placed as part of an earlier root.
        if (!mCompositions[root] || state[root] != kNew)
            continue;
        // (composition, next use to look at)
        std::vector<std::pair<size_t, size_t>> stack{{root, 0}};
        state[root] = kOpen;
        while (!stack.empty()) {
            auto& [i, next] = stack.back();
            const std::vector<Text>& uses = usesOf(i);
            if (next < uses.size()) {
                // Advancing next in the stack entry itself lets the walk resume at the following
                // use once the nested sequence is finished.
                const Text& used = uses[next++];
                auto it = sequenceAt.find(used);
                // The ID belongs to no sequence in this list, so it puts no condition on the
                // order.
                if (it == sequenceAt.end())
                    continue;
                const size_t j = it->second;
                // Meeting an open sequence closes a cycle: if A uses B and B uses A, B finds A
                // open. The use is logged and not followed, which lets the walk end, and both are
                // still placed.
                if (state[j] == kOpen) {
                    TessAAF::AppendToConversionLog(TessAAF::Msg::NestedSequenceCycle,
                                                   mCompositions[i]->GetSequenceName(),
                                                   mCompositions[j]->GetSequenceName());
                } else if (state[j] == kNew) {
                    // Marked before its own uses are looked at, so that a way back to it is
                    // recognized. The push may move the stack's storage and invalidate i and next,
                    // hence neither is used afterwards.
                    state[j] = kOpen;
                    stack.emplace_back(j, 0);
                }
                continue;
            }
            // All uses are placed by now, apart from those in a cycle, so this one can follow
            // them.
            state[i] = kDone;
            ordered.push_back(std::move(mCompositions[i]));
            stack.pop_back();
        }
    }
    mCompositions = std::move(ordered);
}

// Builds a subclip composition over the marked part of one footage, with a single layer on each
// track. The footage's mob ID must already be final.
bool Exporter::ConvertMarkedClip(const TessAAF::Footage& footage, TessAAF::Composition& composition)
{
    composition.SetID(footage.GetIDText());
    composition.SetSubclipSourceMobID(footage.GetMasterMobID());
    composition.SetSequenceName(footage.GetName());
    composition.SetName(footage.GetName());
    composition.SetSubclip(true);
    composition.SetSubclipFullLength(footage.GetLength());
    composition.SetFrameRate(footage.GetFrameRateValue());
    composition.SetEditRate(footage.GetFrameRate());
    const Rational rate = footage.GetFrameRate();

    const bool hasIn = footage.GetClipIn() != kvomediatypes::kTime_Invalid;
    const bool hasOut = footage.GetClipOut() != kvomediatypes::kTime_Invalid;
    // The footage counts in its frames, the model in ticks.
    const int64_t start = hasIn ? footage.GetClipIn().GetTicks() : UnitsToTicks(footage.GetSourceStart(), rate);
    // In ticks: marks at 100 and 250 give start 100 and length 150. With only an in point at 100
    // and 1000 of media, 900 remain. With only an out point, the length runs from the source
    // start; without marks the full length stands.
    int64_t length = UnitsToTicks(footage.GetLength(), rate);
    if (hasOut)
        length = footage.GetClipOut().GetTicks() - start;
    else if (hasIn)
        length = UnitsToTicks(footage.GetLength(), rate) - start; // only an in point: up to the end of the media
    kvomediatypes::TickTime videoIn, audioIn, videoOut, audioOut;
    footage.GetInPoints(videoIn, audioIn);
    footage.GetOutPoints(videoOut, audioOut);
    composition.SetMarkIns(videoIn, audioIn);
    composition.SetMarkOuts(videoOut, audioOut);

    // One track for video and one for each audio channel: video with two channels gives n = 3 and
    // slots 0, 1 and 2, with video in slot 0. Without video the first channel takes slot 0.
    const uint32_t n = (footage.HasVideo() ? 1u : 0u) + (footage.HasAudio() ? footage.GetChannelCount() : 0u);
    for (uint32_t i = 0; i < n; ++i) {
        const bool video = i == 0 && footage.HasVideo();
        auto track = std::make_unique<TessAAF::Track>();
        track->SetName(video ? u"V1" : u"A1");
        auto layer = std::make_unique<TessAAF::Layer>();
        layer->SetClipName(track->GetName());
        layer->SetSourceSlotID(i);
        layer->SetStart(start);
        layer->SetLength(length);
        // Equal to the layer's start, so the clip sits on the track at the same position it has in
        // the media.
        layer->SetSourceStart(start);
        layer->SetSourceLength(length);
        composition.SetLength(length);
        layer->SetObjectID(footage.GetIDText());
        layer->SetName(footage.GetName());
        layer->SetNestedSequence(false);
        layer->SetSourceID(footage.GetIDText());
        track->AddLayer(std::move(layer));
        // An end position, not a duration: start 100 and length 150 give 250.
        track->SetEndPosition(start + length);
        if (video)
            composition.AddVideoTrack(std::move(track));
        else
            composition.AddAudioTrack(std::move(track));
    }
    return true;
}

} // namespace TessAAFExport

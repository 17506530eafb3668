/*
 * Imports a composition by creating its project item and sequence, then one job per track, video
 * before audio. Jobs run in line, or on several threads with each track in its own ProjectPart;
 * the parts are then joined in track order and their ObjectIDs renumbered. Each track walks its
 * items in order, places the layers and collects a link entry for each one that got a track item.
 * Once the tracks are listed in their groups, the entries are grouped into links. Any exception
 * makes the import return false.
 */
#include "Import/Sequence/SequenceImport.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "Core/ConversionLog.h"
#include "Import/Sequence/AudioClipTrackObject.h"
#include "Import/Sequence/AudioTrackGroupObject.h"
#include "Import/Effects/TransitionMapping.h"
#include "Import/Objects/ClipProjectItemObject.h"
#include "Import/Sequence/ImportedSequence.h"
#include "Import/Sequence/LayerPlacement.h"
#include "Import/Sequence/SequenceObject.h"
#include "Import/Sequence/VideoClipTrackObject.h"
#include "Import/Sequence/VideoTrackGroupObject.h"
#include "Import/Sequence/VideoTransitionObject.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFLayer.h"
#include "Model/TessAAFTrack.h"
#include "Model/TessAAFTransition.h"
#include "Model/TextFormat.h"
#include "Model/TimeConversion.h"

namespace TessAAFImport {
namespace {

// Compositions of fewer track items are built in line: threads would cost more than they save.
constexpr size_t kItemsForTrackThreads = 400;

Text TimecodeText(const TessAAF::Composition& c, int64_t ticks)
{
    return FramesToTimecodeText(CompositionFrames(c, ticks), c.GetFrameRate(), c.IsDropFrame());
}

// Both casts give null for an item of another kind, so the track loops pass over anything that is
// neither a layer nor a transition.
TessAAF::Layer* AsLayer(AAF::TrackItem* item) { return dynamic_cast<TessAAF::Layer*>(item); }
TessAAF::Transition* AsTransition(AAF::TrackItem* item) { return dynamic_cast<TessAAF::Transition*>(item); }

// A "Link" object: the track items of one source that move together.
class LinkObject : public ProjectObject {
public:
    LinkObject(ProjectDocument& importer, const std::vector<LinkMember>& members) : ProjectObject(importer)
    {
        mObjectID = importer.NextObjectID();
        XmlUtils::Element* e = WriteHeader(importer, u"Link", u"149d4ea5-a7d4-4b34-9bb7-16d783904bf2", u"1");
        XmlUtils::Element* group = XmlUtils::AppendVersionedChild(e, u"TrackItemGroup", u"1");
        XmlUtils::Element* items = XmlUtils::AppendVersionedChild(group, u"TrackItems", u"1");
        XmlUtils::AppendVersionedChild(group, u"Node", u"1");
        // The references keep the order of the given members.
        for (const LinkMember& m : members)
            XmlUtils::AppendReference(items, u"TrackItem", m.id);
    }
};

// ---- the tracks -------------------------------------------------------------------------------

// One video track with its items and transitions; its id.
Text ImportVideoTrack(ProjectDocument& importer, TessAAF::Composition& composition, uint32_t t, AAF::Track* aafTrack,
                      std::vector<LinkEntry>& entries)
{
    VideoClipTrackObject track(importer, t, composition, aafTrack);
    const auto& items = aafTrack->GetItems();
    for (size_t i = 0; i < items.size(); ++i) {
        // Neighbours are only the directly adjacent items; an item of another kind in between
        // leaves the pointer null.
        TessAAF::Layer* before = i > 0 ? AsLayer(items[i - 1]) : nullptr;
        TessAAF::Layer* after = i + 1 < items.size() ? AsLayer(items[i + 1]) : nullptr;
        if (TessAAF::Transition* transition = AsTransition(items[i])) {
            transition->SetHasOutgoingClip(before != nullptr);
            transition->SetHasIncomingClip(after != nullptr);
            transition->SetTrackIndex(t);
            // A failed mapping only adds a warning, and the transition object is still written
            // below. Tracks count from 0 here and from 1 in the message.
            if (!MapVideoTransition(*transition))
                TessAAF::AppendImportTimelineWarning(TessAAF::Msg::CantImportTransition, transition->GetName(),
                                                     composition.GetName(), static_cast<int32_t>(t + 1),
                                                     CompositionFrames(composition, transition->GetStart()),
                                                     TimecodeText(composition, transition->GetStart()));
            ApplyTransitionLevel(*transition);
            VideoTransitionObject object(importer, composition, *transition);
            // The ID must be on the transition before the next item is reached, because
            // PlaceVideoLayer refers to it as that layer's head transition.
            transition->SetObjectID(object.GetObjectID());
            track.AddChild(object.GetObjectID());
            track.AddTransitionItem(object.GetObjectID());
            if (before) {
                // The outgoing clip was placed one step earlier and its item object is gone, so
                // its element is looked up in the document. The path from ClipTrackItem through
                // TrackItem and Node to Children must match what ClipTrackItem::Write creates.
                if (XmlUtils::Element* e = importer.FindObjectElement(before->GetObjectID())) {
                    XmlUtils::Element* level = XmlUtils::FindChild(e, u"ClipTrackItem");
                    XmlUtils::AppendObjectRef(level, u"TailTransition", object.GetObjectID());
                    XmlUtils::AppendReference(
                        XmlUtils::FindChild(XmlUtils::FindChild(XmlUtils::FindChild(level, u"TrackItem"), u"Node"),
                                            u"Children"),
                        u"Child", object.GetObjectID());
                }
            }
        } else if (TessAAF::Layer* layer = AsLayer(items[i])) {
            layer->CreateDefaultParams();
            TessAAF::Transition* previous = i > 0 ? AsTransition(items[i - 1]) : nullptr;
            // A transition that ended before the layer starts does not trim it. With a transition
            // at 100 of length 20, a layer starting at 120 keeps it and one starting at 121 drops
            // it.
            if (previous && layer->GetStart() > previous->GetStart() + previous->GetLength())
                previous = nullptr;
            TessAAF::Transition* next = i + 1 < items.size() ? AsTransition(items[i + 1]) : nullptr;
            // The same test at the tail: a layer that ends at 99 ignores a transition starting at
            // 100, while one that ends at 100 keeps it.
            if (next && layer->GetStart() + layer->GetLength() < next->GetStart())
                next = nullptr;
            // PlaceVideoLayer makes this check too, but only after trimming; testing here leaves
            // an unknown layer's times unchanged.
            if (IsLayerKnown(importer, *layer))
                PlaceVideoLayer(importer, *layer, composition, track, previous, next);
            // Runs after placement, because the entry takes the item's ObjectID and the trimmed
            // times from the layer.
            AddLinkEntry(entries, *layer, t);
        }
    }
    return track.GetObjectID();
}

// One audio track with its items; its id.
Text ImportAudioTrack(ProjectDocument& importer, const ChannelCountMap& channelCounts,
                      TessAAF::Composition& composition, uint32_t a, AAF::Track* aafTrack,
                      std::vector<LinkEntry>& entries)
{
    const auto& items = aafTrack->GetItems();
    uint32_t channelCount = 0;
    // The track takes its channel count from the first clip whose source has a nonzero count in
    // the map and which lists channel IDs itself. The number used is the clip's own: one listed
    // channel of a two-channel source makes a mono track.
    for (AAF::TrackItem* it : items) {
        const auto* clip = dynamic_cast<const AAF::Clip*>(it);
        if (!clip)
            continue;
        auto known = channelCounts.find(clip->GetSourceMobID());
        if (known == channelCounts.end() || known->second == 0)
            continue;
        channelCount = static_cast<uint32_t>(clip->GetChannelIDs().size());
        if (channelCount != 0)
            break;
    }
    // With no usable clip, for example on an empty track, the track becomes stereo, which is
    // channel type 1.
    if (channelCount == 0)
        channelCount = 2;
    const uint32_t channelType = ChannelCountToChannelType(channelCount);

    AudioClipTrackObject track(importer, composition, a, channelType, aafTrack);
    for (size_t j = 0; j < items.size(); ++j) {
        if (TessAAF::Layer* layer = AsLayer(items[j])) {
            layer->CreateDefaultParams();
            layer->SetChannelCount(channelCount);
            layer->SetChannelType(channelType);
            std::vector<uint32_t> ids = layer->GetChannelIDs();
            // Missing channels are filled with their own index: with two channels, a list of {3}
            // becomes {3, 1} and an empty one {0, 1}. A longer list is not cut.
            for (uint32_t c = static_cast<uint32_t>(ids.size()); c < channelCount; ++c)
                ids.push_back(c);
            layer->SetChannelIDs(ids);
            TessAAF::Transition* previous = j > 0 ? AsTransition(items[j - 1]) : nullptr;
            // Audio neighbours must line up exactly, unlike on video tracks, where touching or
            // overlapping is enough.
            if (previous && previous->GetStart() != layer->GetStart())
                previous = nullptr;
            TessAAF::Transition* next = j + 1 < items.size() ? AsTransition(items[j + 1]) : nullptr;
            // The next transition must end where the layer's source length ends: for a layer at 0
            // of source length 100, a transition of length 20 has to start at 80.
            if (next && next->GetStart() != layer->GetStart() + layer->GetSourceLength() - next->GetLength())
                next = nullptr;
            PlaceAudioLayer(importer, *layer, composition, track, previous, next);
            AddLinkEntry(entries, *layer, a);
        } else if (TessAAF::Transition* transition = AsTransition(items[j])) {
            // No transition object is written for audio. The clips on either side are still
            // trimmed to its cut, so they meet there as a plain cut.
            TessAAF::AppendImportTimelineWarning(TessAAF::Msg::CantImportAudioTransition, transition->GetName(),
                                                 composition.GetName(), static_cast<int32_t>(a + 1),
                                                 CompositionFrames(composition, transition->GetStart()),
                                                 TimecodeText(composition, transition->GetStart()));
        }
    }
    return track.GetObjectID();
}

// A track to build: which, and what came of it.
struct TrackJob {
    TrackJob(bool video, uint32_t index, AAF::Track* track) : video(video), index(index), track(track) {}
    bool video = false;
    uint32_t index = 0;
    AAF::Track* track = nullptr;
    std::vector<LinkEntry> entries;
    Text id;
    // Set only when the track is built apart; ImportSequence takes a null part as the sign that
    // the track still has to be built.
    std::unique_ptr<ProjectPart> part;
    // Set by the building thread and read after the helpers are joined.
    bool failed = false;
};

// Whether the tracks are built apart, and on how many threads.
unsigned TrackThreads(const ProjectDocument& importer, const std::vector<TrackJob>& jobs)
{
    // A setting of 1 forces building in line, 2 or more is a wish capped at the number of tracks,
    // and 0 leaves the choice to the item count and the machine.
    const unsigned asked = importer.GetTrackThreads();
    if (asked == 1 || jobs.size() < 2)
        return 1;
    if (asked >= 2)
        return std::min<unsigned>(asked, static_cast<unsigned>(jobs.size()));
    size_t items = 0;
    for (const TrackJob& job : jobs)
        items += job.track->GetItems().size();
    if (items < kItemsForTrackThreads)
        return 1;
    // hardware_concurrency may return 0, hence the lower bound of 1. On 12 cores, 5 tracks with
    // 500 items in all get 5 threads, and 20 tracks get 8.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min({cores, 8u, static_cast<unsigned>(jobs.size())});
}

// The tracks, each into a part of its own, on up to threads threads (this one among them). The
// largest starts at once; the others wait until the memory being handed back is free, so that
// little fresh memory is taken before it is.
void BuildTracksApart(ProjectDocument& importer, const ChannelCountMap& channelCounts,
                      TessAAF::Composition& composition, std::vector<TrackJob>& jobs, unsigned threads)
{
    // The index and all parts are made on this thread before the first helper starts.
    importer.BuildObjectIndex();
    for (TrackJob& job : jobs)
        job.part = std::make_unique<ProjectPart>(importer);
    // Largest first: a video item makes about twice the objects of a sound item.
    std::vector<size_t> order(jobs.size());
    for (size_t j = 0; j < order.size(); ++j)
        order[j] = j;
    // A video track of 100 items weighs 200 and so goes before an audio track of 150. The stable
    // sort keeps track order among equal weights.
    const auto weight = [&](size_t j) { return jobs[j].track->GetItems().size() * (jobs[j].video ? 2 : 1); };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return weight(a) > weight(b); });

    auto build = [&](TrackJob& job) {
        ProjectPartScope scope(*job.part);
        // An exception that left a thread function would end the process, so it is reduced to a
        // flag that ImportSequence evaluates in track order.
        try {
            job.id = job.video ? ImportVideoTrack(importer, composition, job.index, job.track, job.entries)
                               : ImportAudioTrack(importer, channelCounts, composition, job.index, job.track,
                                                  job.entries);
        } catch (...) {
            job.failed = true;
        }
    };
    // Starts at 1 because order[0] belongs to the first helper. fetch_add hands each position to
    // one thread only, so no two threads build the same job.
    std::atomic<size_t> next{1};
    auto work = [&] {
        for (size_t j; (j = next.fetch_add(1)) < order.size();)
            build(jobs[order[j]]);
    };
    std::promise<void> freed;
    std::shared_future<void> memoryFreed = freed.get_future().share();
    std::vector<std::thread> helpers;
    try {
        // This helper builds the largest track straight away, then waits for set_value below
        // before it takes more work from the shared counter.
        helpers.emplace_back([&, memoryFreed] {
            build(jobs[order[0]]);
            memoryFreed.wait();
            work();
        });
    } catch (...) {
        next = 0; // no helper: all of them here
    }
    importer.AwaitFreedMemory();
    freed.set_value();
    // Counting starts at 2 because this thread and the first helper are already there: threads = 4
    // adds two more.
    for (unsigned i = 2; i < threads && !helpers.empty(); ++i) {
        try {
            helpers.emplace_back(work);
        } catch (...) {
            break; // fewer helpers
        }
    }
    work();
    // The helpers use this function's locals by reference, so they must end before it returns.
    // Joining also makes their results in jobs visible to this thread.
    for (std::thread& helper : helpers)
        helper.join();
}

// The ObjectIDs that the model and the link entries of a joined track hold, as renumbered.
void TakeFinalIDs(const ProjectPart& part, TrackJob& job)
{
    // Usable only after the part was joined, which settles the final IDs. Link entries hold their
    // own copies of the item IDs, so they are renumbered separately from the layers and
    // transitions.
    job.id = part.FinalID(job.id);
    for (LinkEntry& e : job.entries)
        e.id = part.FinalID(e.id);
    for (AAF::TrackItem* item : job.track->GetItems()) {
        if (TessAAF::Layer* layer = AsLayer(item); layer && !layer->GetObjectID().empty())
            layer->SetObjectID(part.FinalID(layer->GetObjectID()));
        else if (TessAAF::Transition* transition = AsTransition(item); transition && !transition->GetObjectID().empty())
            transition->SetObjectID(part.FinalID(transition->GetObjectID()));
    }
}

} // namespace

void AddLinkEntry(std::vector<LinkEntry>& list, const TessAAF::Layer& layer, uint32_t track)
{
    if (layer.GetObjectID().empty())
        return; // no track item, nothing to link
    // The end is start plus source length, so a layer at 100 with a source length of 50 is entered
    // as 100 to 150.
    list.push_back({layer.GetObjectID(), layer.GetStart(), layer.GetStart() + layer.GetSourceLength(),
                    layer.GetSourceMobID(), false, track});
}

// ---- the composition --------------------------------------------------------------------------

bool ImportSequence(ProjectDocument& importer, const ChannelCountMap& channelCounts, TessAAF::Composition& composition)
{
    try {
        ClipProjectItemObject item(importer, composition);
        importer.AddItem(item.GetObjectID());
        // The cast relies on a project item made from a composition having an ImportedSequence as
        // its master clip. The sequence is reached through item, which therefore has to live until
        // the links are written.
        SequenceObject& sequence = static_cast<ImportedSequence&>(item.GetMasterClip()).GetSequence();

        std::vector<TrackJob> jobs;
        const auto& videoTracks = composition.GetVideoTracks();
        // The index restarts at 0 for each kind of track, while the position in jobs fixes the
        // overall order.
        for (uint32_t t = 0; t < videoTracks.size(); ++t)
            jobs.emplace_back(true, t, videoTracks[t]);
        const auto& audioTracks = composition.GetAudioTracks();
        for (uint32_t a = 0; a < audioTracks.size(); ++a)
            jobs.emplace_back(false, a, audioTracks[a]);

        const unsigned threads = TrackThreads(importer, jobs);
        if (threads > 1)
            BuildTracksApart(importer, channelCounts, composition, jobs, threads);

        // The tracks built apart join in track order, up to the first that failed (as if built
        // here: those after it never were). The group lists name them after that; their entries
        // make no objects.
        size_t built = jobs.size();
        if (threads > 1) {
            std::vector<ProjectPart*> parts;
            // The failed track's part is joined as well, just as a track that throws in line
            // leaves behind what it wrote. If job 2 of 5 fails, parts 0 to 2 are joined, tracks 0
            // and 1 are listed, and 3 and 4 are dropped.
            for (size_t j = 0; j < jobs.size() && built == jobs.size(); ++j) {
                parts.push_back(jobs[j].part.get());
                if (jobs[j].failed)
                    built = j;
            }
            importer.Join(parts);
            for (size_t j = 0; j < parts.size(); ++j)
                TakeFinalIDs(*jobs[j].part, jobs[j]);
        }
        std::vector<std::vector<LinkEntry>> videoEntries, audioEntries;
        for (size_t j = 0; j < built; ++j) {
            TrackJob& job = jobs[j];
            // Without a part the track is built now, and an exception goes straight to the outer
            // catch, leaving the earlier tracks listed.
            if (!job.part)
                job.id = job.video ? ImportVideoTrack(importer, composition, job.index, job.track, job.entries)
                                   : ImportAudioTrack(importer, channelCounts, composition, job.index, job.track,
                                                      job.entries);
            if (job.video) {
                sequence.GetVideoTrackGroup()->AddChild(job.id);
                sequence.GetVideoTrackGroup()->AddTrack(job.id);
                videoEntries.push_back(std::move(job.entries));
            } else {
                AudioTrackGroupObject& group = *sequence.GetAudioTrackGroup();
                group.AddChild(job.id);
                group.AddTrack(job.id);
                // Audio tracks are also registered as inlet sources of their group, a step that
                // video tracks do not have.
                group.AddInletSource(job.id);
                audioEntries.push_back(std::move(job.entries));
            }
        }
        // After a failed track no links are written, because grouping needs the entries of the
        // complete set of tracks.
        if (built < jobs.size())
            return false;

        const auto groups = GroupLinks(videoEntries, audioEntries);
        // The Links level is written even when no group was found.
        XmlUtils::Element* links = XmlUtils::AppendVersionedChild(sequence.GetLinkContainer(), u"Links", u"1");
        for (const auto& members : groups) {
            LinkObject link(importer, members);
            XmlUtils::AppendReference(links, u"Link", link.GetObjectID());
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace TessAAFImport

/*
 * Turns what the AAF reader finds into project objects. The reader makes its model objects through
 * the New hooks, which is why the casts to the TessAAF classes succeed later. A source group is
 * written as a master clip as soon as AddSources receives it, while AddComposition only prepares a
 * composition and queues it. ImportPendingCompositions empties that queue and writes the
 * sequences. It belongs after the source groups, because an audio clip whose master clip is not
 * yet known is left out.
 */
#include "Import/Run/TessAAFImporter.h"

#include <new>

#include "Import/Objects/ClipProjectItemObject.h"
#include "Import/Sequence/SequenceImport.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFFootage.h"
#include "Model/TessAAFLayer.h"
#include "Model/TessAAFTrack.h"
#include "Model/TessAAFTransition.h"
#include "Model/TextFormat.h"
#include "Reader/AAFReaderTime.h"
#include "Model/TimeConversion.h"

namespace TessAAFImport {

Importer::Importer(const Text& modulePath, const Text& aafPath)
    : AAF::Importer(aafPath), ProjectDocument(modulePath)
{
}

Importer::~Importer() = default;

std::unique_ptr<AAF::Source> Importer::NewSource() { return std::make_unique<TessAAF::Footage>(); }
std::unique_ptr<AAF::Composition> Importer::NewComposition() { return std::make_unique<TessAAF::Composition>(); }
std::unique_ptr<AAF::Clip> Importer::NewClip() { return std::make_unique<TessAAF::Layer>(); }
std::unique_ptr<AAF::Track> Importer::NewTrack() { return std::make_unique<TessAAF::Track>(); }
std::unique_ptr<AAF::Transition> Importer::NewTransition() { return std::make_unique<TessAAF::Transition>(); }

// Keeps all footage without video but only the first one with video, so a group gives one master
// clip with at most one picture. From V1, A1, V2, A2 the kept list is V1, A1, A2. The base class
// still receives the full list.
void Importer::AddSources(const std::vector<AAF::Source*>& sources)
{
    std::vector<TessAAF::Footage*> kept;
    bool video = false;
    for (AAF::Source* source : sources) {
        auto* footage = dynamic_cast<TessAAF::Footage*>(source);
        if (!footage)
            continue;
        // Runs before the video test, so footage left out of the master clip has its times
        // computed too.
        footage->ComputeTimes();
        if (!footage->HasVideo()) {
            kept.push_back(footage);
        } else if (!video) {
            kept.push_back(footage);
            video = true;
        }
    }
    AAF::Importer::AddSources(sources);
    (void)ImportSourceGroup(kept);
}

void Importer::AddComposition(AAF::Composition* composition)
{
    AAF::Importer::AddComposition(composition);
    auto* c = dynamic_cast<TessAAF::Composition*>(composition);
    if (!c)
        return;
    // A composition of sound slots alone has an audio rate as its own: its frames, timecode and
    // clip frame rates are shown at the project rate instead (its positions are ticks already).
    const Rational rate = c->GetEditRate();
    const Rational project = AAF::ReduceRational(GetFrameRateRational());
    // Both rates need positive terms: the order of the tests keeps RateValue from a zero
    // denominator, and an unusable project rate is not taken over. A sound-only composition at
    // 48000/1 in a 25/1 project goes on at 25/1, set before the duration and derived values are
    // worked out.
    if (rate.numerator > 0 && rate.denominator > 0 && IsAudioRate(RateValue(rate)) && project.numerator > 0 &&
        project.denominator > 0)
        c->SetEditRate(project);
    ComputeCompositionDuration(*c);
    c->UpdateDerived();
    // The id is the zero-based place in the reader's list, so the base call above has to come
    // first. The third composition gets 2.
    c->SetID(UIntToText(static_cast<uint32_t>(GetCompositions().size() - 1)));
    mPendingCompositions.push_back(c);
}

int32_t Importer::ImportSourceGroup(const std::vector<TessAAF::Footage*>& sources)
{
    return ImportMasterClip(*this, sources);
}

bool Importer::ImportComposition(TessAAF::Composition& composition)
{
    return ImportSequence(*this, GetChannelCountMap(), composition);
}

void Importer::ImportPendingCompositions()
{
    // A composition that others use as a nested sequence is imported before them, so that their
    // clips find it in the sequence map whatever the order of the file.
    std::map<MobID, size_t, MobIDOrder> byMob;
    // When two queued compositions share a mob id, emplace keeps the first, and clips resolve to
    // that one.
    for (size_t i = 0; i < mPendingCompositions.size(); ++i)
        byMob.emplace(mPendingCompositions[i]->GetMobID(), i);
    // Gives the queue indexes of the compositions that one composition's clips use. Mobs outside
    // the queue are dropped, and one used twice is listed twice, which the state check below
    // absorbs.
    auto nested = [&](size_t i) {
        std::vector<size_t> out;
        for (const auto* tracks : {&mPendingCompositions[i]->GetVideoTracks(), &mPendingCompositions[i]->GetAudioTracks()})
            for (const AAF::Track* track : *tracks)
                for (const AAF::TrackItem* item : track->GetItems())
                    if (const auto* clip = dynamic_cast<const AAF::Clip*>(item); clip && clip->IsNestedSequence()) {
                        auto it = byMob.find(clip->GetSourceMobID());
                        if (it != byMob.end())
                            out.push_back(it->second);
                    }
        return out;
    };
    enum : uint8_t { kNew, kOpen, kDone };
    std::vector<uint8_t> state(mPendingCompositions.size(), kNew);
    std::vector<size_t> order;
    for (size_t root = 0; root < mPendingCompositions.size(); ++root) {
        if (state[root] != kNew)
            continue;
        // Depth-first, post-order, without recursion (nesting may be deep).
        struct Frame {
            size_t node;
            std::vector<size_t> children;
            size_t next = 0;
        };
        std::vector<Frame> stack;
        stack.push_back({root, nested(root)});
        state[root] = kOpen;
        while (!stack.empty()) {
            Frame& top = stack.back();
            // With no child left the node takes its place in the order. If A uses B and B uses C,
            // the result is C, B, A.
            if (top.next == top.children.size()) {
                state[top.node] = kDone;
                order.push_back(top.node);
                stack.pop_back();
                continue;
            }
            // The index is copied and next is advanced before the push_back below, which may move
            // the frames and leave top dangling.
            const size_t child = top.children[top.next++];
            // A child that is still open closes a cycle; skipping it lets the walk end.
            if (state[child] == kNew) {
                state[child] = kOpen;
                stack.push_back({child, nested(child)});
            }
        }
    }
    std::vector<TessAAF::Composition*> pending;
    // The queue is emptied before anything is written, so a further call takes only new arrivals.
    // The indexes in order stay valid for pending, and one failed import does not stop the rest.
    pending.swap(mPendingCompositions);
    for (size_t i : order)
        (void)ImportComposition(*pending[i]);
}

} // namespace TessAAFImport

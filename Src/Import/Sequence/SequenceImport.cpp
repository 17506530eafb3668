#include "Import/Sequence/SequenceImport.h"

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

Text TimecodeText(const TessAAF::Composition& c, int64_t ticks)
{
    return FramesToTimecodeText(CompositionFrames(c, ticks), c.GetFrameRate(), c.IsDropFrame());
}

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
        for (const LinkMember& m : members)
            XmlUtils::AppendReference(items, u"TrackItem", m.id);
    }
};

} // namespace

// ---- the composition --------------------------------------------------------------------------

bool ImportSequence(ProjectDocument& importer, const ChannelCountMap& channelCounts, TessAAF::Composition& composition)
{
    try {
        ClipProjectItemObject item(importer, composition);
        importer.AddItem(item.GetObjectID());
        SequenceObject& sequence = static_cast<ImportedSequence&>(item.GetMasterClip()).GetSequence();

        std::vector<std::vector<LinkEntry>> videoEntries, audioEntries;
        auto addEntry = [](std::vector<LinkEntry>& list, const TessAAF::Layer& layer, uint32_t track) {
            if (layer.GetObjectID().empty())
                return; // no track item, nothing to link
            list.push_back({layer.GetObjectID(), layer.GetStart(), layer.GetStart() + layer.GetSourceLength(),
                            layer.GetSourceMobID(), false, track});
        };

        const auto& videoTracks = composition.GetVideoTracks();
        for (uint32_t t = 0; t < videoTracks.size(); ++t) {
            AAF::Track* aafTrack = videoTracks[t];
            VideoClipTrackObject track(importer, t, composition, aafTrack);
            videoEntries.emplace_back();
            const auto& items = aafTrack->GetItems();
            for (size_t i = 0; i < items.size(); ++i) {
                TessAAF::Layer* before = i > 0 ? AsLayer(items[i - 1]) : nullptr;
                TessAAF::Layer* after = i + 1 < items.size() ? AsLayer(items[i + 1]) : nullptr;
                if (TessAAF::Transition* transition = AsTransition(items[i])) {
                    transition->SetHasOutgoingClip(before != nullptr);
                    transition->SetHasIncomingClip(after != nullptr);
                    transition->SetTrackIndex(t);
                    if (!MapVideoTransition(*transition))
                        TessAAF::AppendImportTimelineWarning(TessAAF::Msg::CantImportTransition, transition->GetName(),
                                                             composition.GetName(), static_cast<int32_t>(t + 1),
                                                             CompositionFrames(composition, transition->GetStart()),
                                                             TimecodeText(composition, transition->GetStart()));
                    ApplyTransitionLevel(*transition);
                    VideoTransitionObject object(importer, composition, *transition);
                    transition->SetObjectID(object.GetObjectID());
                    track.AddChild(object.GetObjectID());
                    track.AddTransitionItem(object.GetObjectID());
                    if (before) {
                        if (XmlUtils::Element* e = importer.FindObjectElement(before->GetObjectID())) {
                            XmlUtils::Element* level = XmlUtils::FindChild(e, u"ClipTrackItem");
                            XmlUtils::AppendObjectRef(level, u"TailTransition", object.GetObjectID());
                            XmlUtils::AppendReference(
                                XmlUtils::FindChild(
                                    XmlUtils::FindChild(XmlUtils::FindChild(level, u"TrackItem"), u"Node"), u"Children"),
                                u"Child", object.GetObjectID());
                        }
                    }
                } else if (TessAAF::Layer* layer = AsLayer(items[i])) {
                    layer->CreateDefaultParams();
                    TessAAF::Transition* previous = i > 0 ? AsTransition(items[i - 1]) : nullptr;
                    if (previous && layer->GetStart() > previous->GetStart() + previous->GetLength())
                        previous = nullptr;
                    TessAAF::Transition* next = i + 1 < items.size() ? AsTransition(items[i + 1]) : nullptr;
                    if (next && layer->GetStart() + layer->GetLength() < next->GetStart())
                        next = nullptr;
                    if (IsLayerKnown(importer, *layer))
                        PlaceVideoLayer(importer, *layer, composition, track, previous, next);
                    addEntry(videoEntries.back(), *layer, t);
                }
            }
            sequence.GetVideoTrackGroup()->AddChild(track.GetObjectID());
            sequence.GetVideoTrackGroup()->AddTrack(track.GetObjectID());
        }

        const auto& audioTracks = composition.GetAudioTracks();
        for (uint32_t a = 0; a < audioTracks.size(); ++a) {
            AAF::Track* aafTrack = audioTracks[a];
            const auto& items = aafTrack->GetItems();
            uint32_t channelCount = 0;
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
            if (channelCount == 0)
                channelCount = 2;
            const uint32_t channelType = ChannelCountToChannelType(channelCount);

            AudioClipTrackObject track(importer, composition, a, channelType, aafTrack);
            audioEntries.emplace_back();
            for (size_t j = 0; j < items.size(); ++j) {
                if (TessAAF::Layer* layer = AsLayer(items[j])) {
                    layer->CreateDefaultParams();
                    layer->SetChannelCount(channelCount);
                    layer->SetChannelType(channelType);
                    std::vector<uint32_t> ids = layer->GetChannelIDs();
                    for (uint32_t c = static_cast<uint32_t>(ids.size()); c < channelCount; ++c)
                        ids.push_back(c);
                    layer->SetChannelIDs(ids);
                    TessAAF::Transition* previous = j > 0 ? AsTransition(items[j - 1]) : nullptr;
                    if (previous && previous->GetStart() != layer->GetStart())
                        previous = nullptr;
                    TessAAF::Transition* next = j + 1 < items.size() ? AsTransition(items[j + 1]) : nullptr;
                    if (next &&
                        next->GetStart() != layer->GetStart() + layer->GetSourceLength() - next->GetLength())
                        next = nullptr;
                    PlaceAudioLayer(importer, *layer, composition, track, previous, next);
                    addEntry(audioEntries.back(), *layer, a);
                } else if (TessAAF::Transition* transition = AsTransition(items[j])) {
                    TessAAF::AppendImportTimelineWarning(TessAAF::Msg::CantImportAudioTransition, transition->GetName(),
                                                         composition.GetName(), static_cast<int32_t>(a + 1),
                                                         CompositionFrames(composition, transition->GetStart()),
                                                         TimecodeText(composition, transition->GetStart()));
                }
            }
            AudioTrackGroupObject& group = *sequence.GetAudioTrackGroup();
            group.AddChild(track.GetObjectID());
            group.AddTrack(track.GetObjectID());
            group.AddInletSource(track.GetObjectID());
        }

        const auto groups = GroupLinks(videoEntries, audioEntries);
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

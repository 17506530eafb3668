// libFuzzer target: the export's project reader over arbitrary bytes. Text that parses into the
// project tree is read as a project (index, records, master clips, sequences, tracks, clips), and
// every indexed object is also read as each kind of record.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Export/EffectRecords.h"
#include "Export/ExportProject.h"
#include "Export/SequenceRecords.h"
#include "Export/LegacyExporter.h"
#include "Core/ConversionLog.h"
#include "ProjectXml/XmlTree.h"
#include "ProjectXml/XmlQuickScan.h"
#include "ProjectXml/XmlUtils.h"

using namespace TessAAFExport;

namespace {

void ReadAsEveryRecord(ExportProject& project, const Element* e)
{
    MasterClipRecord master(e, project);
    master.ResolveElements(project);
    (void)master.HasSequenceSource();
    SubClipRecord sub(e, project);
    VideoClipRecord video(e, project);
    AudioClipRecord audio(e, project);
    SequenceRecord sequence(e, project);
    TrackGroupRecord group(e, project);
    VideoTrackRecord videoTrack(e, project);
    AudioTrackRecord audioTrack(e, project);
    VideoClipTrackItemRecord videoItem(e, project);
    AudioClipTrackItemRecord audioItem(e, project);
    VideoTransitionRecord transition(e, project);
    MarkerRecord marker(e, project);
    ParamRecord param(e, project);
    PanProcessorRecord pan(e, project);
    VideoFilterComponentRecord videoFilter(e, project);
    AudioFilterComponentRecord audioFilter(e, project);
    ProjectSettingsRecord settings(e, project);
    (void)project.GetSource(ElementID(e));
}

class StringSink final : public XmlUtils::ByteSink {
public:
    bool Write(const char* data, size_t size) override
    {
        out.append(data, size);
        return true;
    }
    std::string out;
};

std::string Serialized(const XmlUtils::Document& document)
{
    StringSink sink;
    if (!document.Serialize(sink))
        __builtin_trap();
    return sink.out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view xml(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<XmlUtils::Document> full;
    const bool xerces = XmlUtils::ParseBufferWithXerces(xml, full);
    // Cut into stretches scanned side by side, the quick scanner takes only what Xerces takes
    // and builds the same tree.
    {
        XmlUtils::Document cut;
        if (XmlUtils::QuickScan(xml, cut, nullptr, nullptr, 3) && (!xerces || Serialized(*full) != Serialized(cut)))
            __builtin_trap();
    }
    std::unique_ptr<XmlUtils::Document> document;
    if (!XmlUtils::ParseBuffer(xml, document))
        return 0;
    // The quick scanner takes only what Xerces takes, and builds the same tree.
    if (!xerces || Serialized(*full) != Serialized(*document))
        __builtin_trap();
    TessAAF::ClearConversionLog();
    {
        ExportProject project(*document, nullptr);
        for (const XmlUtils::Node* c = project.GetRoot()->getFirstChild(); c; c = c->getNextSibling())
            if (c->getNodeType() == XmlUtils::Node::ELEMENT_NODE)
                ReadAsEveryRecord(project, static_cast<const Element*>(c));
    }
    // The export reads the tree without the layout between elements: both parsers leave out the
    // same texts, and the conversions read that tree.
    std::unique_ptr<XmlUtils::Document> read, fullRead;
    if (!XmlUtils::ParseBuffer(xml, read, XmlUtils::Layout::kDropBesideElements) ||
        !XmlUtils::ParseBufferWithXerces(xml, fullRead, XmlUtils::Layout::kDropBesideElements) ||
        Serialized(*read) != Serialized(*fullRead))
        __builtin_trap();
    for (bool legacy : {false, true}) {
        std::unique_ptr<Exporter> converter = legacy ? std::make_unique<LegacyExporter>(u"/nonexistent/fuzz.aaf", nullptr, nullptr)
                                                     : std::make_unique<Exporter>(u"/nonexistent/fuzz.aaf", nullptr, nullptr);
        (void)converter->ConvertProject(*read);
    }
    TessAAF::ClearConversionLog();
    return 0;
}

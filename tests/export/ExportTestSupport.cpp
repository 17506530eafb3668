/*
 * Turns project XML text into a converted model and prints that model as plain text for a test to
 * compare. Convert passes the text through Parse, runs ConvertProject on the resulting document
 * and hands back the exporter that holds the model. Dump then reads that exporter without changing
 * it, writing media sources first and compositions after them, with DumpTrack adding the tracks
 * and their items. No state is kept between calls.
 */
#include "export/ExportTestSupport.h"

#include <gtest/gtest.h>

#include "ProjectXml/XmlUtils.h"

namespace ExportTest {

std::unique_ptr<XmlUtils::Document> Parse(const std::string& xml)
{
    std::unique_ptr<XmlUtils::Document> doc;
    // EXPECT_TRUE records a failure, with the XML in the message, but does not stop the test, so a
    // caller must still check the returned pointer.
    EXPECT_TRUE(XmlUtils::ParseBuffer(xml, doc)) << xml;
    return doc;
}

std::string Project(const std::string& body) { return "<TessaronProject Version=\"1\">" + body + "</TessaronProject>"; }

} // namespace ExportTest

#include <sstream>

#include "Export/LegacyExporter.h"
#include "Model/AAFTrackItem.h"
#include "Platform/kvoString.h"
#include "support/TestFiles.h"

namespace ExportTest {

std::unique_ptr<TessAAFExport::Exporter> Convert(const std::string& xml, bool legacy, bool* ok)
{
    std::unique_ptr<TessAAFExport::Exporter> exporter;
    if (legacy)
        exporter = std::make_unique<TessAAFExport::LegacyExporter>(u"/nonexistent/out.aaf", nullptr, nullptr);
    else
        exporter = std::make_unique<TessAAFExport::Exporter>(u"/nonexistent/out.aaf", nullptr, nullptr);
    auto doc = Parse(xml);
    // A null document short-circuits to false and ConvertProject is not called. The exporter is
    // returned either way, so ok is how a caller learns that conversion failed.
    const bool converted = doc && exporter->ConvertProject(*doc);
    if (ok)
        *ok = converted;
    return exporter;
}

namespace {

using testsupport::U8;

void DumpTrack(std::ostringstream& out, const char* kind, const AAF::Track& track)
{
    // This cast is unchecked: the tracks handed in must really be TessAAF::Track objects.
    const auto& tess = static_cast<const TessAAF::Track&>(track);
    out << "  " << kind << " '" << U8(tess.GetName()) << "' end " << track.GetEndPosition() << " ch "
        << track.GetChannelType() << "\n";
    for (const AAF::TrackItem* item : track.GetItems()) {
        // The dynamic type picks the format: a layer gets the full clip line, while other items
        // show only start and length.
        if (const auto* clip = dynamic_cast<const TessAAF::Layer*>(item)) {
            out << "    clip '" << U8(clip->GetName()) << "' " << clip->GetStart() << "+" << clip->GetLength() << " src "
                << U8(clip->GetSourceID()) << " @" << clip->GetSourceStart() << "+" << clip->GetSourceLength()
                << " slot " << clip->GetSourceSlotID() << (clip->IsNestedSequence() ? " nested" : "")
                << (clip->IsStill() ? " still" : "") << " channels " << clip->GetChannelCount() << " [";
            // A comma follows each id, the last one too, so ids 1 and 2 print as "[1,2,]".
            for (uint32_t id : clip->GetChannelIDs())
                out << id << ",";
            out << "]\n";
        } else {
            out << "    item " << item->GetStart() << "+" << item->GetLength() << "\n";
        }
    }
}

} // namespace

std::string Dump(const TessAAFExport::Exporter& exporter)
{
    std::ostringstream out;
    for (const auto& f : exporter.GetMediaSources()) {
        out << "source " << U8(f->GetIDText()) << " '" << U8(f->GetName()) << "' path '" << U8(f->GetMediaPath())
            << "' rate " << f->GetFrameRate().numerator << "/" << f->GetFrameRate().denominator << " len "
            << f->GetLength() << " video " << f->HasVideo() << " audio " << f->HasAudio() << " channels "
            << f->GetChannelCount() << " size " << f->GetWidth() << "x" << f->GetHeight() << "\n";
    }
    for (const auto& c : exporter.GetCompositions()) {
        out << (c->IsSubclip() ? "subclip " : "sequence ") << U8(c->GetID()) << " '" << U8(c->GetName()) << "' rate "
            << c->GetEditRate().numerator << "/" << c->GetEditRate().denominator << " len " << c->GetLength()
            << " drop " << c->IsDropFrame() << " tc " << c->GetTimecodeStart() << "@" << c->GetTimecodeFPS() << "\n";
        for (const AAF::Track* t : c->GetVideoTracks())
            DumpTrack(out, "video", *t);
        for (const AAF::Track* t : c->GetAudioTracks())
            DumpTrack(out, "audio", *t);
        for (const AAF::Marker* m : c->GetMarkers())
            out << "  marker '" << U8(m->GetName()) << "' " << m->GetPosition() << "\n";
    }
    return out.str();
}

} // namespace ExportTest

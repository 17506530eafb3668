// The host importer on fixtures, run directly: composition order, ids and clip times.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "Import/TessAAFImporter.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFLayer.h"
#include "Model/TessAAFTrack.h"
#include "Model/TimeConversion.h"

namespace fs = std::filesystem;
using namespace TessAAFImport;

namespace {

Text U8(const std::string& s) { return kvocore::utility::UTF8ToUTF16(s); }
Text ModulePath() { return U8(std::string(TESS_SOURCE_DIR) + "/Resources/module.so"); }
const fs::path kReal = fs::path(TESS_SHARED_FIXTURES) / "aaf/real";
const fs::path kSynthetic = fs::path(TESS_SHARED_FIXTURES) / "aaf/synthetic";

// Reads the file through the importer as the import run does, up to the sequences.
std::unique_ptr<Importer> Read(const fs::path& aaf)
{
    auto importer = std::make_unique<Importer>(ModulePath(), U8(aaf.string()));
    EXPECT_TRUE(importer->OpenFile());
    EXPECT_GE(importer->ReadMasterMobs(), 0);
    importer->ReadCompositions();
    importer->ImportPendingCompositions();
    importer->CloseFile();
    return importer;
}

} // namespace

TEST(Importer, AudioRateCompositionKeepsClipTimes)
{
    const fs::path file = kReal / "DR_Stereo_Clip_Positioning.aaf";
    if (!fs::exists(file))
        GTEST_SKIP() << "no fixtures";
    auto importer = Read(file);
    ASSERT_EQ(importer->GetCompositions().size(), 1u);
    auto* c = dynamic_cast<TessAAF::Composition*>(importer->GetCompositions()[0]);
    ASSERT_NE(c, nullptr);
    ASSERT_FALSE(c->GetAudioTracks().empty());
    // The audio slot's clips start at these samples (48000/1); their times must match.
    const int64_t samples[] = {0, 200000, 432000, 659321};
    std::vector<int64_t> ticks;
    for (const AAF::TrackItem* item : c->GetAudioTracks()[0]->GetItems())
        if (dynamic_cast<const TessAAF::Layer*>(item))
            ticks.push_back(UnitsToTicks(item->GetStart(), c->GetEditRate()));
    ASSERT_EQ(ticks.size(), 4u);
    // Positions reach the importer at the project rate (24/1 here), so within a frame.
    EXPECT_EQ(c->GetEditRate(), (Rational{24, 1}));
    for (size_t i = 0; i < 4; ++i)
        EXPECT_LT(std::llabs(ticks[i] - samples[i] * 5292000), kTicksPerSecondT / 24) << "clip " << i;
    // The sequence is as long as its material: 754000 samples.
    EXPECT_EQ(c->GetDurationTicks(), 754000LL * 5292000);
}

TEST(Importer, CompositionIdsAndNestedSequencesFirst)
{
    const fs::path file = kSynthetic / "f_nested_composition.aaf";
    if (!fs::exists(file))
        GTEST_SKIP() << "no fixtures";
    auto importer = Read(file);
    const auto& compositions = importer->GetCompositions();
    ASSERT_GE(compositions.size(), 2u);
    for (size_t i = 0; i < compositions.size(); ++i)
        EXPECT_EQ(compositions[i]->GetID(), U8(std::to_string(i)));
    // Every nested clip found its sequence: the sequence map holds each composition.
    for (const AAF::Composition* c : compositions)
        EXPECT_NE(importer->FindSequence(c->GetMobID()), nullptr) << kvocore::utility::UTF16ToUTF8(c->GetName());
}

TEST(Importer, NestedSequenceHandedOverAfterItsUserIsStillFound)
{
    // The outer composition reaches the importer first; its clip plays the inner one.
    Importer importer(ModulePath(), u"unused.aaf");
    MobID innerID{}, outerID{};
    innerID.material.Data1 = 1;
    outerID.material.Data1 = 2;
    auto makeComposition = [&](const char16_t* name, const MobID& id) {
        auto* c = static_cast<TessAAF::Composition*>(importer.NewComposition());
        c->SetName(name);
        c->SetMobID(id);
        c->SetEditRate(Rational{25, 1});
        c->SetLength(100);
        return c;
    };
    TessAAF::Composition* outer = makeComposition(u"Outer", outerID);
    auto* track = static_cast<TessAAF::Track*>(importer.NewTrack());
    auto* nested = static_cast<TessAAF::Layer*>(importer.NewClip());
    nested->SetNestedSequence(true);
    nested->SetSourceMobID(innerID);
    nested->SetLength(100);
    nested->SetSourceLength(100);
    track->AddItem(nested);
    outer->AddVideoTrack(track);
    TessAAF::Composition* inner = makeComposition(u"Inner", innerID);
    importer.AddComposition(outer);
    importer.AddComposition(inner);
    importer.ImportPendingCompositions();

    EXPECT_EQ(outer->GetID(), u"0");
    EXPECT_EQ(inner->GetID(), u"1");
    ASSERT_NE(importer.FindSequence(innerID), nullptr);
    EXPECT_FALSE(nested->GetObjectID().empty()) << "the nested clip got no track item";
    xercesc::DOMElement* item = importer.FindObjectElement(nested->GetObjectID());
    ASSERT_NE(item, nullptr);
    EXPECT_NE(XmlUtils::FindChild(XmlUtils::FindChild(item, u"ClipTrackItem"), u"TrackItem"), nullptr);
}

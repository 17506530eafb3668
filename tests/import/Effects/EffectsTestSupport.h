// Support of the effect mapping tests: an importer on the project's template, model builders for
// effects, parameters and layers, and reading written objects back.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include "ProjectXml/XmlTree.h"

#include "Core/ConversionLog.h"
#include "Import/Run/ProjectDocument.h"
#include "Model/AAFBase.h"
#include "Model/AAFEffect.h"
#include "Reader/AAFImporter.h"
#include "Model/KeyframeList.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFLayer.h"
#include "support/TestFiles.h"
#include "support/XmlReadBack.h"

namespace Effects {

using Text = kvocore::UTF16String;

using testsupport::U16;
using testsupport::U8;

// The project document with the reader's default format, as the importer holds them.
struct TestImporter : AAF::AAFBase, TessAAFImport::ProjectDocument {
    TestImporter();
};

// Builders. Values are rationals num/den in 8 bytes unless given as bytes.
AAF::Effect* Effect(const AUID& operation, const std::u16string& name = u"Effect");
void Constant(AAF::Effect& effect, const AUID& parameter, int32_t num, int32_t den);
void ConstantBytes(AAF::Effect& effect, const AUID& parameter, const std::vector<uint8_t>& bytes);
struct Point {
    int32_t timeNum, timeDen;
    int32_t num, den;
};
void Varying(AAF::Effect& effect, const AUID& parameter, const std::vector<Point>& points);
// Points whose values are byte blobs.
void VaryingBytes(AAF::Effect& effect, const AUID& parameter,
                  const std::vector<std::pair<Rational, std::vector<uint8_t>>>& points);
// Little-endian (or big-endian) rational blobs.
std::vector<uint8_t> Blob(const std::vector<Rational>& values, bool bigEndian = false);

MobID Mob(uint8_t n);
// A layer at start/length with source start/length (edit units), its default lists and its ticks
// at the composition's edit rate, playing the media mob.
std::unique_ptr<TessAAF::Layer> Layer(const TessAAF::Composition& composition, int64_t start, int64_t length,
                                      int64_t sourceStart, int64_t sourceLength, const MobID& media = Mob(1));

// Keyframes of a list as (time, value) pairs, the start keyframe first.
std::vector<std::pair<int64_t, std::string>> Keys(const KeyframeList* list);

// Reading back.
using XmlReadBack::Attr;
using XmlReadBack::Child;
using XmlReadBack::TextAt;
std::vector<XmlUtils::Element*> ListTargets(TessAAFImport::ProjectDocument& doc, const XmlUtils::Element* list);
// (time, value) pairs of a written keyframe list text.
std::vector<std::pair<int64_t, std::string>> ParseKeys(const std::string& text);

// The reader with the host-side model classes, as the import builds them; it answers every
// question with No.
class LayerReader : public AAF::Importer {
public:
    explicit LayerReader(const std::string& path);
    std::unique_ptr<AAF::Source> NewSource() override;
    std::unique_ptr<AAF::Composition> NewComposition() override;
    std::unique_ptr<AAF::Clip> NewClip() override;
    // Opens, reads both passes, closes; false when the file did not open or a pass failed.
    bool Run();

private:
    class NoQuestions : public AAF::ImportQuestions {
    public:
        bool AskQuestion(const Text&, const Text&) override { return false; }
        Text ChooseAudioSaveFile(const Text&, const Text&) override { return {}; }
    };
    NoQuestions mQuestions;
};

struct LayerOf {
    TessAAF::Composition* composition;
    TessAAF::Layer* layer;
    uint32_t trackIndex;
    bool video;
};
// Every layer of the reader's compositions, video tracks first, in track and item order.
std::vector<LayerOf> Layers(const AAF::Importer& reader);

class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void Reset();
    std::string Log() const;
    // Registers a master clip for the media mob, so that clips of layers playing it are written.
    void AddMasterClip(const MobID& media);

    std::unique_ptr<TestImporter> importer;
    TessAAF::Composition composition;
};

} // namespace Effects

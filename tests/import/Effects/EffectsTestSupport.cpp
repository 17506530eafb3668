/*
 * Test bodies build a model by hand: Effect makes an effect, the parameter builders attach to it,
 * and Layer places a clip on a composition. Keys, ListTargets and ParseKeys then turn results into
 * plain vectors that compare in one assertion. For real files, LayerReader::Run fills the model
 * and Layers flattens it. The fixture pairs a fresh importer with a cleared conversion log, which
 * lives outside the fixture and would otherwise carry messages between tests.
 */
#include "import/Effects/EffectsTestSupport.h"

#include <cstring>

#include "ProjectXml/XmlUtils.h"
#include "Model/AAFConstantParam.h"
#include "Model/AAFControlPoint.h"
#include "Model/AAFTrack.h"
#include "Model/AAFVaryingParam.h"
#include "Model/TessAAFFootage.h"
#include "Model/TimeConversion.h"

namespace Effects {

TestImporter::TestImporter()
    : AAF::AAFBase(Text()), ProjectDocument(U16(std::string(TESS_SOURCE_DIR) + "/Resources/libTessaronAAF.so"))
{
}

// Returns a bare pointer from new and nothing here deletes it, so the caller has to hand it to an
// owner.
AAF::Effect* Effect(const AUID& operation, const std::u16string& name)
{
    auto* effect = new AAF::Effect;
    effect->SetID(operation);
    effect->SetName(name);
    return effect;
}

void Constant(AAF::Effect& effect, const AUID& parameter, int32_t num, int32_t den)
{
    auto* p = new AAF::ConstantParam;
    p->SetParameterDefID(parameter);
    p->SetRationalValue(num, den);
    effect.AddParam(p);
}

void ConstantBytes(AAF::Effect& effect, const AUID& parameter, const std::vector<uint8_t>& bytes)
{
    auto* p = new AAF::ConstantParam;
    p->SetParameterDefID(parameter);
    // Empty input is passed as a null pointer with size 0, since data() of an empty vector may or
    // may not be null.
    p->SetValue(bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()));
    effect.AddParam(p);
}

void Varying(AAF::Effect& effect, const AUID& parameter, const std::vector<Point>& points)
{
    auto* p = new AAF::VaryingParam;
    p->SetParameterDefID(parameter);
    // Points go in as given, with no sorting or merging of equal times. An empty list still adds
    // the parameter, without control points.
    for (const Point& pt : points) {
        auto* cp = new AAF::ControlPoint;
        cp->SetTime(pt.timeNum, pt.timeDen);
        cp->SetRationalValue(pt.num, pt.den);
        p->AddControlPoint(cp);
    }
    effect.AddParam(p);
}

void VaryingBytes(AAF::Effect& effect, const AUID& parameter,
                  const std::vector<std::pair<Rational, std::vector<uint8_t>>>& points)
{
    auto* p = new AAF::VaryingParam;
    p->SetParameterDefID(parameter);
    for (const auto& [time, bytes] : points) {
        auto* cp = new AAF::ControlPoint;
        cp->SetTimeRational(time);
        cp->SetValue(bytes.data(), static_cast<uint32_t>(bytes.size()));
        p->AddControlPoint(cp);
    }
    effect.AddParam(p);
}

// Each rational takes 8 bytes, numerator first: {1, 2} gives 01 00 00 00 02 00 00 00, or 00 00 00
// 01 00 00 00 02 when big-endian.
std::vector<uint8_t> Blob(const std::vector<Rational>& values, bool bigEndian)
{
    std::vector<uint8_t> bytes;
    auto put = [&](int32_t v) {
        // Shifting the unsigned copy keeps negative values well defined: -1 gives four FF bytes.
        const uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(u >> (bigEndian ? 24 - 8 * i : 8 * i)));
    };
    for (const Rational& r : values) {
        put(r.numerator);
        put(r.denominator);
    }
    return bytes;
}

MobID Mob(uint8_t n)
{
    MobID id{};
    id.material.Data4[7] = n;
    // A fixed non-zero field keeps even Mob(0) different from a zeroed id; n alone tells the ids
    // apart.
    id.material.Data1 = 0x1234;
    return id;
}

std::unique_ptr<TessAAF::Layer> Layer(const TessAAF::Composition& composition, int64_t start, int64_t length,
                                      int64_t sourceStart, int64_t sourceLength, const MobID& media)
{
    // The model counts in ticks; the arguments are the composition's frames.
    auto layer = std::make_unique<TessAAF::Layer>();
    // The composition needs its edit rate before this call. At 30000/1001, frame 30 becomes
    // 254270016000 ticks; a later rate change does not reach the layer.
    const Rational rate = composition.GetEditRate();
    layer->SetStart(UnitsToTicks(start, rate));
    layer->SetLength(UnitsToTicks(length, rate));
    layer->SetSourceStart(UnitsToTicks(sourceStart, rate));
    layer->SetSourceLength(UnitsToTicks(sourceLength, rate));
    layer->SetMediaMobID(media);
    layer->SetSourceMobID(media);
    layer->SetName(u"Clip");
    // The layer takes the same four times through a second set of setters, so both sets must be
    // changed together.
    layer->SetStartTicks(UnitsToTicks(start, rate));
    layer->SetLengthTicks(UnitsToTicks(length, rate));
    layer->SetSourceInTicks(UnitsToTicks(sourceStart, rate));
    layer->SetSourceLengthTicks(UnitsToTicks(sourceLength, rate));
    layer->SetChannelIDs({0});
    layer->CreateDefaultParams();
    return layer;
}

// A null list gives an empty result, while a list with only its start keyframe gives one pair. The
// start keyframe is kept even when a timed one shares its time.
std::vector<std::pair<int64_t, std::string>> Keys(const KeyframeList* list)
{
    std::vector<std::pair<int64_t, std::string>> out;
    if (!list)
        return out;
    out.emplace_back(list->GetStartKeyframe()->GetTime(), U8(list->GetStartKeyframe()->GetValue()));
    for (const Keyframe* k : list->GetKeyframes())
        out.emplace_back(k->GetTime(), U8(k->GetValue()));
    return out;
}

std::vector<XmlUtils::Element*> ListTargets(TessAAFImport::ProjectDocument& doc, const XmlUtils::Element* list)
{
    std::vector<XmlUtils::Element*> out;
    // Lookup results are pushed unfiltered, so index i in the result belongs to the i-th child; a
    // null list gives none.
    for (const XmlUtils::Element* e = list ? list->getFirstElementChild() : nullptr; e; e = e->getNextElementSibling())
        out.push_back(doc.FindObjectElement(U16(Attr(e, u"ObjectRef"))));
    return out;
}

// Values stay text, so "0.5" and "0.500000" compare as different.
std::vector<std::pair<int64_t, std::string>> ParseKeys(const std::string& text)
{
    std::vector<std::pair<int64_t, std::string>> out;
    for (const auto& [t, v] : KeyframeList::ParseKeyframesText(U16(text)))
        out.emplace_back(t, U8(v));
    return out;
}

void EffectsTest::SetUp()
{
    TessAAF::ClearConversionLog();
    importer = std::make_unique<TestImporter>();
    composition.SetName(u"Seq");
    composition.SetSequenceName(u"Seq");
    composition.SetEditRate(Rational{30000, 1001});
    composition.SetDropFrame(false);
    // Stays after the setters, so that it works from the values they set.
    composition.UpdateDerived();
}

void EffectsTest::TearDown()
{
    importer.reset();
    TessAAF::ClearConversionLog();
}

void EffectsTest::Reset()
{
    // Destroys the old importer before the new one is built; assignment alone would let both exist
    // for a moment. The composition is kept.
    importer.reset();
    TessAAF::ClearConversionLog();
    importer = std::make_unique<TestImporter>();
}

std::string EffectsTest::Log() const
{
    return U8(TessAAF::ConversionLog());
}

// The ids are the same on every call, so two mobs registered in one test share them. The entry
// goes into the current importer, so call this after Reset.
void EffectsTest::AddMasterClip(const MobID& media)
{
    TessAAFImport::MasterClipInfo info;
    info.masterClipID = u"900";
    info.mediaID = u"901";
    info.audioStreamID = u"902";
    info.videoStreamID = u"903";
    info.audioMediaSourceID = u"904";
    info.videoMediaSourceID = u"905";
    info.name = u"Media";
    importer->GetMasterClipMap()[media] = info;
}

// The questions object is set in the body because members are constructed after the base class.
LayerReader::LayerReader(const std::string& path) : Importer(U16(path)) { SetQuestions(&mQuestions); }
std::unique_ptr<AAF::Source> LayerReader::NewSource() { return std::make_unique<TessAAF::Footage>(); }
// Layers finds compositions and clips by dynamic_cast to these types and would skip plain model
// objects.
std::unique_ptr<AAF::Composition> LayerReader::NewComposition() { return std::make_unique<TessAAF::Composition>(); }
std::unique_ptr<AAF::Clip> LayerReader::NewClip() { return std::make_unique<TessAAF::Layer>(); }

bool LayerReader::Run()
{
    if (!OpenFile())
        return false;
    // A negative result means failure, and a failed first pass skips the second. The file is
    // closed either way.
    const bool read = ReadMasterMobs() >= 0 && ReadCompositions() >= 0;
    CloseFile();
    return read;
}

// The pointers refer to objects reached through the reader, so keep it alive while using them.
std::vector<LayerOf> Layers(const AAF::Importer& reader)
{
    std::vector<LayerOf> out;
    for (AAF::Composition* c : reader.GetCompositions()) {
        auto* composition = dynamic_cast<TessAAF::Composition*>(c);
        if (!composition)
            continue;
        composition->UpdateDerived();
        // Pass 0 takes the audio tracks and pass 1 the video tracks, for each composition in turn.
        // The track index restarts with each pass and counts tracks without layers too.
        for (int video = 0; video < 2; ++video) {
            const auto& tracks = video ? composition->GetVideoTracks() : composition->GetAudioTracks();
            for (uint32_t i = 0; i < tracks.size(); ++i)
                for (AAF::TrackItem* item : tracks[i]->GetItems())
                    if (auto* layer = dynamic_cast<TessAAF::Layer*>(item))
                        out.push_back({composition, layer, i, video == 1});
        }
    }
    return out;
}

} // namespace Effects

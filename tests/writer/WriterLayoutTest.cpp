// The layout of what the writer builds: pulldown on sources and compositions, fillers, the effect
// nesting and parameters, and the data definitions of each form.
#include "writer/WriterTestSupport.h"

using namespace writertest;

namespace {

// Builds small models, writes them through a TestExporter and reads the result back with raw AAF
// interfaces to check its structure. Written does the writing half in its constructor (create,
// sources, compositions, close), so a test holds a finished file as soon as it has the object. The
// tests then open it with OpenedFile, find a mob through Id and go down from its slots with Cast,
// ComponentAt and DataDefID. The array type test drives an exporter by itself, since it registers
// types between Create and CloseFile.
struct Written {
    TempDir dir;
    fs::path out;
    std::unique_ptr<TestExporter> exporter;
    // EXPECT is used because the fatal ASSERT forms return from the function and cannot stand in a
    // constructor; a failed step is recorded and the later ones still run. Sources go in before
    // the compositions whose clips name them by id.
    Written(bool legacy, std::vector<AAF::Source*> sources, std::vector<AAF::Composition*> compositions)
    {
        out = dir / "out.aaf";
        exporter = std::make_unique<TestExporter>(out, legacy);
        EXPECT_TRUE(exporter->Create());
        for (AAF::Source* s : sources)
            EXPECT_EQ(exporter->WriteSource(*s), 0);
        for (AAF::Composition* c : compositions)
            EXPECT_EQ(exporter->WriteComposition(*c), 0);
        EXPECT_EQ(exporter->CloseFile(), 0);
    }
    // The ids are those the exporter gave while writing, looked up by the model's id text; at
    // makes an unknown id throw rather than come back as an empty MobID.
    MobID Id(const char* id) const { return exporter->GetMobIDs().at(U16(id)); }
};

// The id stays all zero when the component gives no data definition, so a comparison with a real
// definition then fails.
aafUID_t DataDefID(IAAFComponent* c)
{
    Ptr<IAAFDataDef> d;
    aafUID_t id{};
    if (c->GetDataDef(&d) >= 0)
        d->GetAUID(&id);
    return id;
}

// Doubles as a type test: the query's result is dropped and callers look at the returned Ptr
// instead. A null input gives a null output, so the result of an earlier cast may be passed in
// untested.
template <class T, class U> Ptr<T> Cast(const Ptr<U>& p)
{
    Ptr<T> r;
    if (p)
        (void)p->QueryInterface(T::kIID, r.outv());
    return r;
}

Ptr<IAAFComponent> ComponentAt(IAAFSequence* seq, aafUInt32 i)
{
    Ptr<IAAFComponent> c;
    seq->GetComponentAt(i, &c);
    return c;
}

// Film at 24000/1001 and video at 30000/1001 stand in the ratio 4 to 5, so 240 film frames are 300
// video frames. The test checks that each length is counted in the units of its own side of the
// pulldown.
TEST(WriterLayout, PulldownSourcesAndCompositions)
{
    auto film = MakeFootage("1", "Film", true, 0, 240, Rational{24000, 1001});
    film->SetHasPulldown(true);
    film->SetTapeName(u"Reel");
    film->SetTimecodeStart(100);
    auto seq = MakeComposition("2", "Film cut", 240, Rational{24000, 1001});
    seq->SetTimecodeStart(108000);
    // An empty track still gets a slot of its own, so the timecode comes at index 1 below.
    seq->AddVideoTrack(std::make_unique<TessAAF::Track>());
    Written w(false, {film.get()}, {seq.get()});
    OpenedFile f(w.out);

    // The file source mob's slot: a pulldown at 24000/1001 over the tape's 30000/1001 clip.
    Ptr<IAAFMob> master = f.Mob(w.Id("1"));
    // The master mob's first slot holds a source clip, and that clip's sourceID leads to the file
    // source mob.
    Ptr<IAAFMob> file = f.Mob(Ref(SlotSourceClip(Slots(master.get())[0].get()).get()).sourceID);
    ASSERT_TRUE(file);
    auto slot = Slots(file.get())[0];
    auto pulldown = SegmentAs<IAAFPulldown>(slot.get());
    ASSERT_TRUE(pulldown);
    aafRational_t rate{};
    Cast<IAAFTimelineMobSlot>(slot)->GetEditRate(&rate);
    EXPECT_EQ(rate, (aafRational_t{24000, 1001}));
    EXPECT_EQ(SlotName(slot.get()), "Film");
    auto clip = SlotSourceClip(slot.get());
    aafLength_t clipLength = 0, pulldownLength = 0;
    Cast<IAAFComponent>(clip)->GetLength(&clipLength);
    Cast<IAAFComponent>(pulldown)->GetLength(&pulldownLength);
    // The inner clip counts tape frames, 240 x 5 / 4 = 300, while the pulldown around it keeps the
    // 240 frames of the slot's film rate.
    EXPECT_EQ(clipLength, 300);
    EXPECT_EQ(pulldownLength, 240);
    // The footage's timecode start of 100 film frames becomes the tape position 100 x 5 / 4 = 125.
    EXPECT_EQ(Ref(clip.get()).startTime, 125);
    Ptr<IAAFMob> tape = f.Mob(Ref(clip.get()).sourceID);
    ASSERT_TRUE(tape);
    // rate still holds 24000/1001 from the file mob's slot, so a call that failed here could not
    // pass the next comparison.
    Cast<IAAFTimelineMobSlot>(Slots(tape.get())[0])->GetEditRate(&rate);
    EXPECT_EQ(rate, (aafRational_t{30000, 1001}));

    // The composition's timecode: at 30000/1001 under a pulldown, from the sequence's start.
    Ptr<IAAFMob> comp = f.Mob(w.Id("2"));
    auto slots = Slots(comp.get());
    ASSERT_EQ(slots.size(), 2u);
    auto tcPulldown = SegmentAs<IAAFPulldown>(slots[1].get());
    ASSERT_TRUE(tcPulldown);
    Ptr<IAAFSegment> in;
    tcPulldown->GetInputSegment(&in);
    auto timecode = Cast<IAAFTimecode>(in);
    ASSERT_TRUE(timecode);
    aafTimecode_t tc;
    timecode->GetTimecode(&tc);
    EXPECT_EQ(tc.fps, 30);
    // The start is not rescaled, unlike the 125 above: 108000 is already a count at 30 frames a
    // second, one hour, although the composition itself runs at 24000/1001. The length below is
    // rescaled, from 240 to 300.
    EXPECT_EQ(tc.startFrame, 108000);
    aafLength_t tcLength = 0;
    Cast<IAAFComponent>(timecode)->GetLength(&tcLength);
    EXPECT_EQ(tcLength, 300);
    EXPECT_EQ(DataDefID(Cast<IAAFComponent>(tcPulldown).get()), kAAFDataDef_Timecode);
}

// A transition overlaps the segments on both sides of it, so its length is subtracted, not added,
// when positions are summed. The expected list puts the first clip at 100 + 10 - 10 = 100 and its
// end at 150; the filler of 25 reaches 175, and the last two clips end at 225 and 250.
TEST(WriterLayout, FillersAtGapsAndBeforeALeadingTransition)
{
    auto src = MakeFootage("1", "Clip", true, 0, 1000);
    // The composition is 400 long while its track ends at 250; the expected list has no filler for
    // the rest.
    auto seq = MakeComposition("2", "Seq", 400);
    auto* v = new TessAAF::Track();
    v->AddItem(std::unique_ptr<AAF::TrackItem>(MakeTransition(100, 10, kDissolve)));
    v->AddLayer(std::unique_ptr<TessAAF::Layer>(MakeClip("1", 100, 50, 0)));
    v->AddLayer(std::unique_ptr<TessAAF::Layer>(MakeClip("1", 175, 50, 0)));
    v->AddLayer(std::unique_ptr<TessAAF::Layer>(MakeClip("1", 225, 25, 0))); // touching: no filler
    seq->AddVideoTrack(std::unique_ptr<AAF::Track>(v));
    Written w(false, {src.get()}, {seq.get()});
    OpenedFile f(w.out);
    Ptr<IAAFMob> comp = f.Mob(w.Id("2"));
    auto scope = SegmentAs<IAAFNestedScope>(Slots(comp.get())[0].get());
    Ptr<IAAFSegment> track;
    scope->GetSegmentAt(0, &track);
    auto seqObj = Cast<IAAFSequence>(track);
    aafUInt32 n = 0;
    seqObj->CountComponents(&n);
    std::vector<std::string> kinds;
    std::vector<aafLength_t> lengths;
    for (aafUInt32 i = 0; i < n; ++i) {
        auto c = ComponentAt(seqObj.get(), i);
        aafLength_t len = 0;
        c->GetLength(&len);
        lengths.push_back(len);
        // Whatever is neither a filler nor a transition is called a clip here, so this tells
        // fillers and transitions apart but does not prove that the rest are source clips.
        kinds.push_back(Cast<IAAFFiller>(c) ? "filler" : Cast<IAAFTransition>(c) ? "transition" : "clip");
    }
    // The second filler is as long as the transition and gives it something to overlap on its
    // left. With the first filler alone the transition would reach back to 90 and the clip after
    // it would start there instead of at 100.
    EXPECT_EQ(kinds, (std::vector<std::string>{"filler", "filler", "transition", "clip", "filler", "clip", "clip"}));
    EXPECT_EQ(lengths, (std::vector<aafLength_t>{100, 10, 10, 50, 25, 50, 25}));
}

// Both forms are built from the same model, so what differs between the two runs comes from the
// legacy flag. The clip's three effects become operation groups inside one another, and the test
// opens them from the outside in.
TEST(WriterLayout, EffectNestingParametersAndDefinitionsOfEachForm)
{
    for (bool legacy : {false, true}) {
        auto src = MakeFootage("1", "Clip", true, 0, 1000);
        auto seq = MakeComposition("2", "Seq", 300);
        auto* v = new TessAAF::Track();
        auto* clip = MakeClip("1", 0, 100, 10);
        auto* a = MakeEffect(kBlur, "A");
        auto* varying = new AAF::VaryingParam();
        varying->SetParameterDefID(kLevelParam);
        varying->SetValueTypeID(kRationalTypeID);
        varying->SetName(u"Level");
        for (int i = 0; i < 3; ++i) {
            auto* cp = new AAF::ControlPoint();
            // The three times are 0/2, 1/2 and 2/2, with the values 0, 10 and 20; the times are
            // compared again, in this order, after reading.
            cp->SetTime(i, 2);
            cp->SetRationalValue(i * 10, 1);
            varying->AddControlPoint(cp);
        }
        a->AddParam(varying);
        // The order of adding is the nesting from the outside in: the first effect becomes the
        // outer group and the last one sits next to the clip.
        clip->AddEffect(std::unique_ptr<AAF::Effect>(a));
        clip->AddEffect(std::unique_ptr<AAF::Effect>(MakeEffect(kDissolve, "B", 2)));
        clip->AddEffect(std::unique_ptr<AAF::Effect>(MakeEffect(kBlur, "A again")));
        v->AddLayer(std::unique_ptr<TessAAF::Layer>(clip));
        v->AddLayer(std::unique_ptr<TessAAF::Layer>(MakeClip("1", 100, 100, 0)));
        v->AddItem(std::unique_ptr<AAF::TrackItem>(MakeTransition(100, 20, kDissolve)));
        v->AddLayer(std::unique_ptr<TessAAF::Layer>(MakeClip("1", 180, 100, 0)));
        seq->AddVideoTrack(std::unique_ptr<AAF::Track>(v));
        Written w(legacy, {src.get()}, {seq.get()});
        OpenedFile f(w.out);
        // The form's definition goes on operation groups, source clips and transitions. The
        // sequence around them keeps kAAFDataDef_Picture in both forms, and so do the operation
        // definitions.
        const aafUID_t groupDef = legacy ? kAAFDataDef_LegacyPicture : kAAFDataDef_Picture;

        Ptr<IAAFMob> comp = f.Mob(w.Id("2"));
        auto scope = SegmentAs<IAAFNestedScope>(Slots(comp.get())[0].get());
        Ptr<IAAFSegment> track;
        scope->GetSegmentAt(0, &track);
        auto sequence = Cast<IAAFSequence>(track);
        EXPECT_EQ(DataDefID(Cast<IAAFComponent>(sequence).get()), kAAFDataDef_Picture);
        auto outer = Cast<IAAFOperationGroup>(ComponentAt(sequence.get(), 0));
        ASSERT_TRUE(outer);
        EXPECT_EQ(DataDefID(Cast<IAAFComponent>(outer).get()), groupDef);
        // A holds B; B (two inputs) holds the scope reference and A again; A again holds the clip.
        Ptr<IAAFSegment> in;
        outer->GetInputSegmentAt(0, &in);
        // B is A's input segment directly, with no sequence between them, while the scope
        // reference and the source clip further down are each wrapped in one. The casts have to
        // follow that difference.
        auto b = Cast<IAAFOperationGroup>(in);
        ASSERT_TRUE(b);
        aafUInt32 inputs = 0;
        b->CountSourceSegments(&inputs);
        ASSERT_EQ(inputs, 2u);
        Ptr<IAAFSegment> first, second;
        b->GetInputSegmentAt(0, &first);
        b->GetInputSegmentAt(1, &second);
        auto scopeRef = Cast<IAAFScopeReference>(ComponentAt(Cast<IAAFSequence>(first).get(), 0));
        ASSERT_TRUE(scopeRef);
        aafUInt32 relScope = 0, relSlot = 0;
        scopeRef->GetRelativeScope(&relScope);
        scopeRef->GetRelativeSlot(&relSlot);
        EXPECT_EQ(relScope, 1u);
        EXPECT_EQ(relSlot, 1u);
        auto last = Cast<IAAFOperationGroup>(second);
        ASSERT_TRUE(last);
        Ptr<IAAFSegment> clipSeq;
        last->GetInputSegmentAt(0, &clipSeq);
        auto sourceClip = Cast<IAAFSourceClip>(ComponentAt(Cast<IAAFSequence>(clipSeq).get(), 0));
        ASSERT_TRUE(sourceClip);
        EXPECT_EQ(DataDefID(Cast<IAAFComponent>(sourceClip).get()), groupDef);
        // 10 is the source start given to MakeClip, so the position has come through the three
        // groups unchanged.
        EXPECT_EQ(Ref(sourceClip.get()).startTime, 10);

        // The varying parameter: three points in order, linear interpolation, the two extensions.
        aafUInt32 params = 0;
        outer->CountParameters(&params);
        ASSERT_EQ(params, 1u);
        Ptr<IEnumAAFParameters> e;
        outer->GetParameters(&e);
        Ptr<IAAFParameter> p;
        e->NextOne(&p);
        auto vv = Cast<IAAFVaryingValue>(p);
        ASSERT_TRUE(vv);
        aafUInt32 points = 0;
        vv->CountControlPoints(&points);
        ASSERT_EQ(points, 3u);
        for (aafUInt32 i = 0; i < 3; ++i) {
            Ptr<IAAFControlPoint> cp;
            vv->GetControlPointAt(i, &cp);
            aafRational_t t{};
            cp->GetTime(&t);
            EXPECT_EQ(t, (aafRational_t{int32_t(i), 2}));
        }
        Ptr<IAAFInterpolationDef> interp;
        ASSERT_EQ(vv->GetInterpolationDefinition(&interp), 0);
        aafUID_t interpID{};
        Cast<IAAFDefObject>(interp)->GetAUID(&interpID);
        EXPECT_EQ(interpID, kAAFInterpolationDef_Linear);
        aafUInt32 properties = 0;
        // An exact count catches a property too many as well as one missing.
        Cast<IAAFObject>(vv)->CountProperties(&properties);
        EXPECT_EQ(properties, 5u); // definition, interpolation, points and the two extensions

        // Transitions take the form's definition; their operation definitions the current one.
        bool sawTransition = false;
        aafUInt32 n = 0;
        sequence->CountComponents(&n);
        for (aafUInt32 i = 0; i < n; ++i)
            if (auto t = Cast<IAAFTransition>(ComponentAt(sequence.get(), i))) {
                // Without this flag a sequence that had lost its transitions would pass, because
                // the checks inside the loop would not run.
                sawTransition = true;
                EXPECT_EQ(DataDefID(Cast<IAAFComponent>(t).get()), groupDef);
                Ptr<IAAFOperationGroup> g;
                t->GetOperationGroup(&g);
                Ptr<IAAFOperationDef> op;
                g->GetOperationDefinition(&op);
                Ptr<IAAFDataDef> opData;
                op->GetDataDef(&opData);
                aafUID_t opDataID{};
                opData->GetAUID(&opDataID);
                EXPECT_EQ(opDataID, kAAFDataDef_Picture);
            }
        EXPECT_TRUE(sawTransition);

        // The same operation used twice is defined once.
        Ptr<IAAFDictionary> dict;
        f.header->GetDictionary(&dict);
        aafUInt32 operations = 0;
        dict->CountOperationDefs(&operations);
        // Blur is used twice in the nesting, and the dissolve once there and once in the
        // transition: four uses, two definitions.
        EXPECT_EQ(operations, 2u) << (legacy ? "legacy" : "current");
    }
}

TEST(WriterLayout, AvidArrayTypesHaveTheirSizes)
{
    TempDir dir;
    TestExporter exporter(dir / "out.aaf", true);
    ASSERT_TRUE(exporter.Create());
    struct Case {
        AUID id;
        aafUInt32 elements;
    } cases[] = {
        {MakeAUID(0x8BC4272E, 0x6BAB11D3, 0x80CF0060, 0x08143E6F), 24},
        {MakeAUID(0x8BC42730, 0x6BAB11D3, 0x80CF0060, 0x08143E6F), 16},
        {MakeAUID(0x8BC4272F, 0x6BAB11D3, 0x80CF0060, 0x08143E6F), 32},
    };
    // Each type is registered and then asked for its element count through the fixed array
    // interface, so a type of another kind fails at the cast before its size is looked at.
    for (const Case& c : cases) {
        Ptr<IAAFTypeDef> type;
        ASSERT_EQ(exporter.RegisterAvidArrayType(c.id, type.out()), 0);
        auto fixed = Cast<IAAFTypeDefFixedArray>(type);
        ASSERT_TRUE(fixed);
        aafUInt32 count = 0;
        fixed->GetCount(&count);
        EXPECT_EQ(count, c.elements);
    }
    Ptr<IAAFTypeDef> none;
    // kBlur is an effect's id and not one of the array types above, so the call must give a
    // negative result, and the file must still close normally after the refusal.
    EXPECT_LT(exporter.RegisterAvidArrayType(kBlur, none.out()), 0);
    EXPECT_EQ(exporter.CloseFile(), 0);
}

} // namespace

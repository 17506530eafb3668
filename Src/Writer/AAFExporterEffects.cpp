// Effects on writing: clip effect chains as nested operation groups around the clip's source
// clip, track effect chains around the track's sequence, transitions with their operation group,
// and constant and varying parameters.
#include "Core/ConversionLog.h"
#include "Model/AAFClip.h"
#include "Model/AAFConstantParam.h"
#include "Model/AAFControlPoint.h"
#include "Model/AAFEffect.h"
#include "Model/AAFTrack.h"
#include "Model/AAFTransition.h"
#include "Model/AAFVaryingParam.h"
#include "Writer/AAFExporter.h"
#include "Writer/AAFExporterState.h"

namespace AAF {

using namespace aafstore;
using namespace AAF::writer;

namespace {

// This property and the next are added to the varying value class by AddParameters when the class
// lacks them; the third identifier is the value stored under the first property.
constexpr aafUID_t kExtrapolationProperty = {0x8f2b8bae, 0xb685, 0x4939, {0xb3, 0xa5, 0x63, 0x73, 0x63, 0x3b, 0x3e, 0x6c}};
constexpr aafUID_t kFieldCountProperty = {0x2902558b, 0xacfa, 0x439e, {0xa1, 0xcd, 0x9f, 0xa1, 0xe8, 0xf8, 0x91, 0xef}};
constexpr aafUID_t kExtrapolationValue = {0x0e24dd54, 0x66cd, 0x4f1a, {0xb0, 0xa0, 0x67, 0x0a, 0xc3, 0xa7, 0xa0, 0xb3}};

// The array types that AddParameters may register itself when the dictionary lacks them. A
// parameter of any other unknown type is left out.
constexpr aafUID_t kAvidArrayTypeIDs[] = {
    {0x8bc4272e, 0x6bab, 0x11d3, {0x80, 0xcf, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f}},
    {0x8bc42730, 0x6bab, 0x11d3, {0x80, 0xcf, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f}},
    {0x8bc4272f, 0x6bab, 0x11d3, {0x80, 0xcf, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f}},
};

bool IsAvidArrayType(const AUID& id)
{
    for (const aafUID_t& t : kAvidArrayTypeIDs)
        if (ToLayer(id) == t)
            return true;
    return false;
}

// Holds one reference in a chain holder slot.
void Hold(IAAFOperationGroup** holder, IAAFOperationGroup* group)
{
    // The slot is read before it is written, so it must be null or hold a counted group on entry.
    // Replacing a group gives its reference back, and a null group just clears the slot.
    if (*holder)
        (*holder)->Release();
    *holder = group;
    if (group)
        group->AddRef();
}

// Clearing matters beyond the reference count: the effect writers take an empty holder to mean
// that the next group starts a new chain.
void Empty(IAAFOperationGroup** holder) { Hold(holder, nullptr); }

} // namespace

// Called once for each effect of a clip, outermost first, with holder carrying the previous group
// between calls. The first group goes into the sequence, each later one becomes an input of the
// group before it, and the last receives the clip's material. Effects A and B thus give sequence,
// A, B, source clip. The holder must be empty before the first call.
int32_t Exporter::WriteEffectClip(IAAFOperationGroup** holder, IAAFSequence* sequence, IAAFOperationGroup* group,
                                  Clip& clip, Effect& effect, const UTF16String& kind, bool isLast, uint32_t channel,
                                  uint32_t channelType)
{
    try {
        const AUID current = ToModel(IsPictureText(kind) ? kAAFDataDef_Picture : kAAFDataDef_Sound);
        Ptr<IAAFOperationDef> operationDef;
        Check(RegisterOperationDef(effect.GetID(), effect.GetName(), effect.GetName(), 1, effect.GetIsTimeWarp() != 0,
                                   int32_t(effect.GetNumberInputs()), current, operationDef.out()));
        // Groups inside a time warp play the source's length, as their inputs do.
        bool insideTimeWarp = false;
        // Only effects ahead of this one in the chain count, since those are the groups around it.
        // A time warp is not inside itself.
        for (Effect* e : clip.GetEffects()) {
            if (e == &effect)
                break;
            if (e->GetIsTimeWarp())
                insideTimeWarp = true;
        }
        // Take a clip 50 long that plays 100 of its source, with a time warp followed by another
        // effect. The warp gets 50, the length on the track, and the effect nested in it gets 100.
        int64_t length = UnitsLength(clip.GetStart(), insideTimeWarp ? clip.GetSourceLength() : clip.GetLength());
        Check(group->Initialize(DataDef(kind, true), length, operationDef.get()));

        // The scope reference is appended before the clip's material or a nested group, so it is
        // the first input of an effect with several inputs. It has a sequence of its own and the
        // length of the source.
        if (effect.GetNumberInputs() > 1) {
            Ptr<IAAFSequence> scopeSequence = Create<IAAFSequence>(mDictionary, kAAFClassID_Sequence);
            Check(scopeSequence->Initialize(DataDef(kind, false)));
            Check(AppendScopeReference(scopeSequence.get(), UnitsLength(clip.GetStart(), clip.GetSourceLength()), kind));
            Check(group->AppendInputSegment(Need<IAAFSegment>(scopeSequence).get()));
        }
        // Only the innermost group takes the clip's material. Where a channel combiner is called
        // for, it stands in the place of the single source clip built in the next branch.
        if (isLast && WritesChannelCombiner(clip, kind)) {
            Ptr<IAAFSequence> clipSequence = Create<IAAFSequence>(mDictionary, kAAFClassID_Sequence);
            Check(clipSequence->Initialize(DataDef(kind, false)));
            Ptr<IAAFSegment> combiner;
            Check(WriteChannelCombiner(clip, kind, combiner.out()));
            Check(clipSequence->AppendComponent(Need<IAAFComponent>(combiner).get()));
            Check(group->AppendInputSegment(Need<IAAFSegment>(clipSequence).get()));
        } else if (isLast) {
            Ptr<IAAFSequence> clipSequence = Create<IAAFSequence>(mDictionary, kAAFClassID_Sequence);
            Check(clipSequence->Initialize(DataDef(kind, false)));
            // The mob ID and the video flag are looked up by source ID, so both tables must be
            // filled for the source before its clips are written.
            MobID mobID = mMobIDs[clip.GetSourceID()];
            bool hasVideo = mHasVideo[clip.GetSourceID()];
            aafSourceRef_t ref;
            ref.sourceID = ToLayer(mobID);
            // Sound slots follow the picture slot when the source has one: channel 2 is slot 3 in
            // a source with video and slot 2 without. Picture is slot 1.
            ref.sourceSlotID = IsPictureText(kind) ? 1 : (hasVideo ? channel + 1 : channel);
            // A still has just one frame to refer to, so its start is 0 wherever the clip begins.
            ref.startTime = clip.IsStill() ? 0 : Units(clip.GetSourceStart());
            Ptr<IAAFSourceClip> sourceClip = Create<IAAFSourceClip>(mDictionary, kAAFClassID_SourceClip);
            Check(SetChannelIDs(sourceClip.get(), clip, channelType, channel, hasVideo));
            Check(sourceClip->Initialize(DataDef(kind, true), UnitsLength(clip.GetStart(), clip.GetLength()), ref));
            // Replaces the length given to Initialize. The clip must supply all the source
            // material that a surrounding time warp consumes, which can be longer or shorter than
            // its time on the track.
            Check(Need<IAAFComponent>(sourceClip)->SetLength(UnitsLength(clip.GetStart(), clip.GetSourceLength())));
            Check(clipSequence->AppendComponent(Need<IAAFComponent>(sourceClip).get()));
            Check(group->AppendInputSegment(Need<IAAFSegment>(clipSequence).get()));
        }
        (void)AddParameters(group, operationDef.get(), effect);

        // An empty holder marks the outermost group, which belongs in the sequence itself.
        // Otherwise the group becomes the next input of its parent, after any scope reference the
        // parent already has.
        if (!*holder)
            Check(sequence->AppendComponent(Need<IAAFComponent>(group).get()));
        else
            Check((*holder)->AppendInputSegment(Need<IAAFSegment>(group).get()));
        // The parent is let go only after the group has been attached to it. Then the group
        // becomes the parent for the next call, or the holder stays empty after the last effect so
        // that the next clip starts afresh.
        Empty(holder);
        if (!isLast)
            Hold(holder, group);
        return 0;
    } catch (int32_t r) {
        return r;
    }
}

// Works like the clip version, but around a finished segment: the outermost group is returned
// through out, and the innermost takes input. Later calls leave *out untouched, so the caller must
// keep the value from the first one. With a single effect, one group plays both parts.
int32_t Exporter::WriteEffect(IAAFOperationGroup** holder, IAAFSegment* input, IAAFSegment** out,
                              IAAFOperationGroup* group, Track& track, Effect& effect, const UTF16String& kind,
                              bool isLast)
{
    try {
        const AUID current = ToModel(IsPictureText(kind) ? kAAFDataDef_Picture : kAAFDataDef_Sound);
        Ptr<IAAFOperationDef> operationDef;
        Check(RegisterOperationDef(effect.GetID(), effect.GetName(), effect.GetName(), 1, effect.GetIsTimeWarp() != 0,
                                   int32_t(effect.GetNumberInputs()), current, operationDef.out()));
        int64_t length = Units(track.GetEndPosition());
        // A track that reports no positive end position takes its length from the segment being
        // wrapped.
        if (length <= 0)
            Check(input->GetLength(&length));
        Check(group->Initialize(DataDef(kind, true), length, operationDef.get()));
        (void)AddParameters(group, operationDef.get(), effect);
        if (!*holder) {
            // detach passes the reference on to the caller, who then has to release it.
            Ptr<IAAFSegment> segment = Need<IAAFSegment>(group);
            *out = segment.detach();
        } else {
            Check((*holder)->AppendInputSegment(Need<IAAFSegment>(group).get()));
        }
        Empty(holder);
        // The track's content goes in only at the innermost level; until then the group is kept as
        // the parent of the next effect.
        if (!isLast)
            Hold(holder, group);
        else
            Check(group->AppendInputSegment(input));
        return 0;
    } catch (int32_t r) {
        return r;
    }
}

int32_t Exporter::WriteTransition(IAAFSequence* sequence, Transition& transition, const UTF16String& kind)
{
    try {
        Ptr<IAAFTransition> object = Create<IAAFTransition>(mDictionary, kAAFClassID_Transition);
        Ptr<IAAFOperationGroup> group = Create<IAAFOperationGroup>(mDictionary, kAAFClassID_OperationGroup);
        const AUID current = ToModel(IsPictureText(kind) ? kAAFDataDef_Picture : kAAFDataDef_Sound);
        Ptr<IAAFOperationDef> operationDef;
        Check(RegisterOperationDef(transition.GetID(), transition.GetName(), transition.GetName(), 1,
                                   transition.GetIsTimeWarp() != 0, int32_t(transition.GetNumberInputs()), current,
                                   operationDef.out()));
        // The qualified call takes the length from TrackItem itself, even if a derived class has
        // its own GetLength.
        const int64_t length = UnitsLength(transition.GetStart(), transition.TrackItem::GetLength());
        Check(group->Initialize(DataDef(kind, true), length, operationDef.get()));
        // The group needs its definition and length before the transition takes it. The cut point
        // is counted from the start of the transition: in one 20 long that cuts in the middle it
        // is 10. Parameters can still be added afterwards, as the transition refers to the same
        // group.
        Check(object->Initialize(DataDef(kind, true), length, UnitsLength(transition.GetStart(), transition.GetCutPoint()),
                                 group.get()));
        (void)AddParameters(group.get(), operationDef.get(), transition);
        Check(sequence->AppendComponent(Need<IAAFComponent>(object).get()));
        return 0;
    } catch (int32_t r) {
        return r;
    }
}

// Parameters are written one by one, so that one bad value does not cost the effect its others.
// The first failure caught is what the call returns; without one, a negative result from the
// latest AddParameterDef is returned. The callers in these effect writers ignore it and keep the
// effect.
int32_t Exporter::AddParameters(IAAFOperationGroup* group, IAAFOperationDef* operationDef, Effect& effect)
{
    int32_t last = 0, failed = 0;
    for (Param* param : effect.GetParams()) {
        try {
            Ptr<IAAFTypeDef> type;
            if (mDictionary->LookupTypeDef(ToLayer(param->GetValueTypeID()), &type) < 0 || !type) {
                // A missing type is registered here only if it is one of the listed arrays. The
                // parameter definition below cannot be made without a type, so this has to be
                // settled first.
                if (!IsAvidArrayType(param->GetValueTypeID())) {
                    // No value can be written without its type: the parameter is left out.
                    TessAAF::AppendToConversionLog(TessAAF::Msg::CantExportParameterType, param->GetName(),
                                                   effect.GetName());
                    continue;
                }
                Check(RegisterAvidArrayType(param->GetValueTypeID(), type.out()));
            }
            Ptr<IAAFParameterDef> parameterDef;
            Check(RegisterParameterDef(param->GetParameterDefID(), type.get(), param->GetName(), param->GetName(), u" ",
                                       parameterDef.out()));
            // The result is kept but not checked, so the value is still written when the operation
            // definition refuses the parameter. The next parameter overwrites it.
            last = operationDef->AddParameterDef(parameterDef.get());

            Ptr<IAAFParameter> value;
            if (auto* constant = dynamic_cast<ConstantParam*>(param)) {
                Ptr<IAAFConstantValue> cv = Create<IAAFConstantValue>(mDictionary, kAAFClassID_ConstantValue);
                Check(cv->Initialize(parameterDef.get(), constant->GetValueSize(), constant->GetValue()));
                value = Need<IAAFParameter>(cv);
            } else if (auto* varying = dynamic_cast<VaryingParam*>(param)) {
                Ptr<IAAFVaryingValue> vv = Create<IAAFVaryingValue>(mDictionary, kAAFClassID_VaryingValue);
                Ptr<IAAFInterpolationDef> linear;
                // Varying values are written with linear interpolation between their control
                // points.
                RegisterInterpolationDef(ToModel(kAAFInterpolationDef_Linear), linear.out());
                Check(vv->Initialize(parameterDef.get(), linear.get()));

                Ptr<IAAFClassDef> classDef;
                Check(mDictionary->LookupClassDef(kAAFClassID_VaryingValue, &classDef));
                Ptr<IAAFTypeDef> auidType, int16Type;
                Check(mDictionary->LookupTypeDef(kAAFTypeID_AUID, &auidType));
                Check(mDictionary->LookupTypeDef(kAAFTypeID_Int16, &int16Type));
                Ptr<IAAFPropertyDef> extrapolation, fieldCount;
                // The properties belong to the class, not to the single value, so the first
                // varying value registers them and later ones find them. Both must exist before
                // the values below can be set.
                if (classDef->LookupPropertyDef(kExtrapolationProperty, &extrapolation) < 0)
                    Check(classDef->RegisterOptionalPropertyDef(kExtrapolationProperty, u"Wal_Extrapolation",
                                                                auidType.get(), &extrapolation));
                if (classDef->LookupPropertyDef(kFieldCountProperty, &fieldCount) < 0)
                    Check(classDef->RegisterOptionalPropertyDef(kFieldCountProperty, u"Wal_FieldCount", int16Type.get(),
                                                                &fieldCount));
                Ptr<IAAFPropertyValue> ev, fv;
                // An AUID is a record type in the dictionary, so its value is built from the whole
                // structure and its size; the field count further down is built as a plain
                // integer.
                Check(Need<IAAFTypeDefRecord>(auidType)->CreateValueFromStruct(&kExtrapolationValue,
                                                                              sizeof kExtrapolationValue, &ev));
                Ptr<IAAFObject> object = Need<IAAFObject>(vv);
                Check(object->SetPropertyValue(extrapolation.get(), ev.get()));
                // The variable is two bytes wide to match the Int16 type, because the value is
                // created from its address and size. Each varying value gets the same count of 2.
                int16_t two = 2;
                Check(Need<IAAFTypeDefInt>(int16Type)->CreateValue(&two, sizeof two, &fv));
                Check(object->SetPropertyValue(fieldCount.get(), fv.get()));

                // Points keep the order of the model. The varying value must be initialized before
                // this loop, since each point is tied to it and then added to it. An empty list
                // gives a varying value without points.
                for (ControlPoint* point : varying->GetControlPoints()) {
                    Ptr<IAAFControlPoint> cp = Create<IAAFControlPoint>(mDictionary, kAAFClassID_ControlPoint);
                    Check(cp->Initialize(vv.get(), ToLayer(point->GetTime()), point->GetValueSize(), point->GetValue()));
                    Check(vv->AddControlPoint(cp.get()));
                }
                value = Need<IAAFParameter>(vv);
            } else {
                // This return leaves the whole function, not just this parameter, so the ones
                // after it are not written.
                return AAFRESULT_INVALID_PARAM;
            }
            // The value is attached only once it is complete, so a failure while it is being built
            // leaves nothing of it in the group.
            Check(group->AddParameter(value.get()));
        } catch (int32_t r) {
            // A value the file refuses leaves out this parameter only; the effect keeps the others.
            TessAAF::AppendToConversionLog(TessAAF::Msg::CantExportParameterValue, param->GetName(), effect.GetName());
            if (failed == 0)
                failed = r;
        }
    }
    // Failure codes are negative. A caught failure takes precedence over the kept result of
    // AddParameterDef.
    if (failed < 0)
        return failed;
    return last < 0 ? last : 0;
}

int32_t Exporter::AppendScopeReference(IAAFSequence* sequence, int64_t length, const UTF16String& kind)
{
    try {
        Ptr<IAAFScopeReference> reference = Create<IAAFScopeReference>(mDictionary, kAAFClassID_ScopeReference);
        // The two ones are the relative scope and the relative slot: one scope outwards, and there
        // the slot just before the one that holds this reference. This lets an effect take what
        // lies on the track beneath it as an input.
        Check(reference->Initialize(DataDef(kind, false), 1, 1));
        Ptr<IAAFComponent> component = Need<IAAFComponent>(reference);
        // Initialize is given no length, so it is set here before the reference joins the
        // sequence.
        Check(component->SetLength(length));
        Check(sequence->AppendComponent(component.get()));
        return 0;
    } catch (int32_t r) {
        return r;
    }
}

} // namespace AAF

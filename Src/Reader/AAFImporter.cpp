/*
 * Opens and closes one AAF file, keeps the model objects handed over from it, and supplies the
 * default hooks and the look-ups that the passes share. OpenFile obtains the file, its header and
 * its dictionary in that order, and CloseFile gives them up before unloading the library. Objects
 * that reach the base AddSources and AddComposition stay owned here until ReleaseModel deletes
 * them, which is separate from closing the file. Failing calls inside travel as a thrown int32_t;
 * OpenFile and ReadDataKind turn that into a plain return value, while RequireDataKind lets it
 * through.
 */
#include "Reader/AAFImporter.h"

#include "AAFStore/SmallPool.h"

#include <cstdio>

#include "Core/ConversionLog.h"
#include "Model/AAFClip.h"
#include "Model/AAFComposition.h"
#include "Reader/AAFImporterState.h"
#include "Reader/SourceHandOver.h"
#include "Model/AAFLibrary.h"
#include "Model/AAFSource.h"
#include "Model/AAFTrack.h"
#include "Model/AAFTransition.h"
#include "Model/ScopeStack.h"
#include "Model/TessAAFFootage.h"
#include "Model/TextFormat.h"

namespace AAF {

using namespace aafstore;
using detail::Check;
using kvocore::UTF16String;

namespace {

// Lets go of the header and the dictionary, then closes and lets go of the file.
void ReleaseOpenFile(Ptr<IAAFFile>& file, Ptr<IAAFHeader>& header, Ptr<IAAFDictionary>& dictionary)
{
    header.reset();
    dictionary.reset();
    if (file) {
        (void)file->Close();
        file.reset();
    }
}

} // namespace

Importer::Importer(const UTF16String& path)
    : AAFBase(path), mScopeStack(std::make_unique<ScopeStack>()), mWalk(std::make_unique<WalkState>())
{
}

Importer::~Importer() { ReleaseModel(); }

// Deletes the owned sources and compositions, then empties the containers that point at them. The
// destructor calls this again after an explicit call; the cleared lists then leave nothing to
// delete twice. The serial number is not reset, and the scope stack is not rebuilt.
void Importer::ReleaseModel()
{
    // Goes before the sources are freed, because it passes sources on to AddSources, which appends
    // to the list walked next.
    mHandOver.reset();
    for (Source* s : mSources)
        delete s;
    for (Composition* c : mCompositions)
        delete c;
    // Holds bare pointers, as mPathMap does, so neither frees anything; both are emptied so that
    // no stale pointer remains.
    mClipCompositions.clear();
    mFolderCache.clear();
    mFileChecks.Clear();
    mDriveMap.clear();
    mPathMap.clear();
    mSources.clear();
    mCompositions.clear();
    mScopeStack.reset();
    mChannelCounts.clear();
}

std::unique_ptr<Source> Importer::NewSource() { return std::make_unique<Source>(); }
std::unique_ptr<Composition> Importer::NewComposition() { return std::make_unique<Composition>(); }
std::unique_ptr<Clip> Importer::NewClip() { return std::make_unique<Clip>(); }
std::unique_ptr<Track> Importer::NewTrack() { return std::make_unique<Track>(); }
std::unique_ptr<Transition> Importer::NewTransition() { return std::make_unique<Transition>(); }

// Null entries are dropped. Duplicates are not detected, so a source may be handed over only once:
// ReleaseModel would delete it a second time. An override that does not call the base keeps the
// ownership itself.
void Importer::AddSources(const std::vector<Source*>& sources)
{
    for (Source* s : sources)
        if (s)
            mSources.push_back(s);
}

void Importer::AddComposition(Composition* composition)
{
    if (composition)
        mCompositions.push_back(composition);
}

bool Importer::AddSourcesMayRunApart() const { return false; }

bool Importer::AcceptOMFMedia() { return false; }

uint32_t Importer::ChooseEssenceGroupChoice(const std::vector<UTF16String>& /*choices*/) { return 0; }

UTF16String Importer::NextSerialText()
{
    ++mSerial;
    return IntToText(static_cast<int32_t>(mSerial));
}

bool Importer::OpenFile()
{
    (void)LoadAAFLibrary();
    // Lets go of a file left from an earlier call, so that opening again starts from empty
    // pointers.
    ReleaseOpenFile(mFile, mHeader, mDictionary);
    bool ok = false;
    try {
        // Each step needs the interface obtained by the one before; the first failure skips the
        // rest and lands in the catch.
        Check(AAFFileOpenExistingRead(GetPath().c_str(), 0, &mFile));
        Check(mFile->GetHeader(&mHeader));
        Check(mHeader->GetDictionary(&mDictionary));
        ok = true;
    } catch (int32_t) {
        ok = false;
    }
    // What a failed open made is let go of here: the caller closes only a file that opened.
    if (!ok)
        ReleaseOpenFile(mFile, mHeader, mDictionary);
    // Built also when the file did not open.
    mDriveMap = ReadDriveMap();
    return ok;
}

void Importer::CloseFile()
{
    // The interfaces must go first, since releasing them still runs code of the library unloaded
    // next.
    ReleaseOpenFile(mFile, mHeader, mDictionary);
    (void)GetAAFLibraryLoader().Unload();
}

void Importer::AwaitFileRelease() { aafstore::pool::AwaitRelease(); }

bool Importer::AskQuestion(const UTF16String& title, const UTF16String& text)
{
    if (mQuestions)
        return mQuestions->AskQuestion(title, text);
    return DefaultImportQuestions().AskQuestion(title, text);
}

UTF16String Importer::ChooseAudioSaveFile(const UTF16String& title, const UTF16String& format)
{
    if (mQuestions)
        return mQuestions->ChooseAudioSaveFile(title, format);
    return DefaultImportQuestions().ChooseAudioSaveFile(title, format);
}

// ---- helpers shared by the passes ------------------------------------------------------------

DataKind ReadDataKind(IAAFComponent* component)
{
    try {
        return RequireDataKind(component);
    } catch (int32_t) {
        return {};
    }
}

// A null component gives a default DataKind without an error, whereas a failing call throws its
// result. The three flags are asked for separately, so none is derived from another.
DataKind RequireDataKind(IAAFComponent* component)
{
    DataKind k;
    if (!component)
        return k;
    Ptr<IAAFDataDef> def;
    Check(component->GetDataDef(&def));
    detail::Required(def, "data definition");
    aafBoolean_t b = kAAFFalse;
    Check(def->IsPictureKind(&b));
    k.picture = b != kAAFFalse;
    Check(def->IsSoundKind(&b));
    k.sound = b != kAAFFalse;
    Check(def->IsTimecodeKind(&b));
    k.timecode = b != kAAFFalse;
    return k;
}

UTF16String ResultText(int32_t result)
{
    // Needs 11 characters: "0x", eight digits and the terminator. The cast to unsigned prints a
    // negative result by its bits, so kResultCannotCreateAudioFile becomes "0x80120017".
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(result));
    return kvocore::utility::AsciiToUTF16(buf);
}

void WarnMasterMobSkipped(const UTF16String& name, const MobID& id, int32_t result)
{
    TessAAF::AppendToConversionLog(TessAAF::Msg::MasterMobSkipped, name, MobIDToText(id), ResultText(result));
}

void WarnCompositionMobSkipped(const UTF16String& name, const MobID& id, int32_t result)
{
    TessAAF::AppendToConversionLog(TessAAF::Msg::CompositionMobSkipped, name, MobIDToText(id), ResultText(result));
}

void WarnExtractionFailed(const UTF16String& name, const UTF16String& mobIDText, const UTF16String& path,
                          int32_t result)
{
    TessAAF::AppendToConversionLog(TessAAF::Msg::ExtractAudioFailed, name, mobIDText, path, ResultText(result));
}

// Overwrites the name only when the mob has a non-empty one, so the caller can put a fallback in
// beforehand and find it unchanged.
void GetMobName(IAAFMob* mob, UTF16String& name)
{
    UTF16String t = detail::ReadText([&](aafUInt32* n) { return mob->GetNameBufLen(n); },
                                     [&](aafCharacter* b, aafUInt32 n) { return mob->GetName(b, n); });
    if (!t.empty())
        name = t;
}

void GetMobSlotName(IAAFMobSlot* slot, UTF16String& name)
{
    UTF16String t = detail::ReadText([&](aafUInt32* n) { return slot->GetNameBufLen(n); },
                                     [&](aafCharacter* b, aafUInt32 n) { return slot->GetName(b, n); });
    if (!t.empty())
        name = t;
}

} // namespace AAF

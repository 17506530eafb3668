// Media location: locators into local paths, the source-chain search for another locator, and
// the search by name for missing media with the relink question.
#include <filesystem>

#include "Core/ConversionLog.h"
#include "Reader/AAFImporter.h"
#include "Reader/AAFImporterState.h"
#include "Model/PathHelpers.h"

namespace AAF {

using namespace aafstore;
using detail::As;
using detail::Check;
using detail::Query;
using detail::Required;
using kvocore::UTF16String;

namespace {

// Limit given to the recursive listing of a searched folder itself; its "Avid MediaFiles"
// subfolder is listed with 0 instead.
constexpr size_t kFolderListingLimit = 25000;

// An int32_t thrown while reading is not caught here: FindLocatorInChain turns it into its result,
// while ResolveLocator lets it through to its caller.
UTF16String ReadLocatorPath(IAAFLocator* locator)
{
    return detail::ReadText([&](aafUInt32* n) { return locator->GetPathBufLen(n); },
                            [&](aafCharacter* b, aafUInt32 n) { return locator->GetPath(b, n); });
}

// An unreadable identification or name gives an empty string, which ResolveLocator treats as a
// file not written by Avid.
UTF16String ReadCompanyName(IAAFHeader* header)
{
    Ptr<IAAFIdentification> ident;
    if (header->GetLastIdentification(&ident) < 0 || !ident)
        return {};
    try {
        return detail::ReadText([&](aafUInt32* n) { return ident->GetCompanyNameBufLen(n); },
                                [&](aafCharacter* b, aafUInt32 n) { return ident->GetCompanyName(b, n); });
    } catch (int32_t) {
        return {};
    }
}

// The extension as the four characters from the last extension separator.
UTF16String ExtensionOf(const UTF16String& path)
{
    size_t dot = path.rfind(u'.');
    if (dot == UTF16String::npos)
        return {};
    // The count of four includes the dot, so "a.omfi" gives ".omf" and passes as OMF in
    // ResolveLocator.
    return path.substr(dot, 4);
}

} // namespace

// Tries the volume form, then the decoded text as it stands, then the source chain. The path can
// still name a file that does not exist on return.
void Importer::ResolveLocator(IAAFMob* sourceMob, IAAFLocator* locator, const UTF16String& kind, UTF16String& path)
{
    if (!locator) {
        (void)FindLocatorInChain(sourceMob, path, kind);
        return;
    }
    UTF16String text = DecodeLocatorText(ReadLocatorPath(locator));
    // Volume form: a volume name before the path, mapped to where that volume is mounted here.
    if (ContainsIgnoreCaseASCII(text, u"file://")) {
        UTF16String candidate = ResolveVolumeForm(text, mDriveMap);
        if (!candidate.empty() && mFileChecks.Exists(candidate)) {
            path = candidate;
            return;
        }
    }
    // Set before the existence test, so a missing file still leaves its recorded path when the
    // chain offers nothing better.
    path = text;
    if (!text.empty() && mFileChecks.Exists(text)) {
        UTF16String ext = ExtensionOf(text);
        // AcceptOMFMedia is reached only for an existing OMF file; a refusal continues below as if
        // the file were missing.
        if ((ext != u".omf" && ext != u".OMF") || AcceptOMFMedia())
            return;
    }
    UTF16String company = ReadCompanyName(mHeader.get());
    // For Avid files the recorded path is kept and the chain is not searched.
    if (ContainsIgnoreCaseASCII(company, u"Avid") && !company.empty())
        return;
    (void)FindLocatorInChain(sourceMob, path, kind);
}

// Returns 0 both when a locator was found and when the chain ended without one, so only a changed
// path shows success.
int32_t Importer::FindLocatorInChain(IAAFMob* mob, UTF16String& path, const UTF16String& kind)
{
    try {
        return WalkSourceChain(
            mob, [&](IAAFMob* from, IAAFMob** next) { return FollowSourceClip(from, next, kind); },
            [&](const Ptr<IAAFMob>& next) {
                Ptr<IAAFSourceMob> sm = Query<IAAFSourceMob>(next);
                Ptr<IAAFEssenceDescriptor> desc;
                Check(sm->GetEssenceDescriptor(&desc));
                Required(desc, "essence descriptor");
                aafUInt32 n = 0;
                Check(desc->CountLocators(&n));
                // False moves the walk on to the next mob in the chain.
                if (n == 0)
                    return false;
                Ptr<IAAFLocator> locator;
                Check(desc->GetLocatorAt(0, &locator));
                aafUInt32 len = 0;
                if (!locator || locator->GetPathBufLen(&len) < 0)
                    return false;
                UTF16String text = DecodeLocatorText(ReadLocatorPath(locator.get()));
                // A locator with empty text still ends the walk, but path keeps its earlier value.
                if (!text.empty())
                    path = text;
                return true;
            });
    } catch (int32_t e) {
        return e;
    }
}

// Changes path only when a file of the same name is found and the answer to the question is yes.
void Importer::RelinkMissingMedia(UTF16String& path)
{
    UTF16String folder = DirectoryPart(GetPath());
    if (folder.empty())
        folder.assign(1, u'.');
    UTF16String name = LocatorFileName(path);
    if (name.empty())
        return;
    UTF16String found = FindMediaInFolder(name, folder);
    if (found.empty()) {
        // Second attempt: the media folders at the root of the volume that holds the composition.
        UTF16String root = WithTrailingSeparator(mFileChecks.VolumeRoot(folder));
        for (const char16_t* sub : {u"Avid MediaFiles", u"OMFI MediaFiles"}) {
            UTF16String dir = root + sub;
            if (!mFileChecks.IsDirectory(dir))
                continue;
            found = FindMediaInFolder(name, dir);
            if (!found.empty())
                break;
        }
    }
    if (found.empty())
        return;
    // Asked once, with the first file found; the stored answer then decides for later files
    // without asking again.
    if (!mRelinkAsked) {
        UTF16String text = TessAAF::FormatMessage(TessAAF::Msg::MediaRelinkPrompt, path, DirectoryPart(found), folder);
        mRelinkAnswer = AskQuestion(TessAAF::LocalizedText(TessAAF::Msg::AAFImportTitle), text);
        mRelinkAsked = true;
    }
    if (mRelinkAnswer)
        path = found;
}

// Goes from cheapest to widest: the file directly in the folder, then the "Avid MediaFiles" tree,
// then the whole folder tree. An empty result means not found.
UTF16String Importer::FindMediaInFolder(const UTF16String& name, const UTF16String& folder)
{
    UTF16String direct = WithTrailingSeparator(folder) + name;
    if (mFileChecks.Exists(direct))
        return direct;
    // Each folder tree is listed once per import; later searches use the kept listing.
    using Index = std::map<UTF16String, UTF16String>;
    auto listing = [&](const UTF16String& dir, size_t limit) -> const Index& {
        // The key holds the folded folder but not the limit, so a folder already listed with 0 is
        // reused as it is when asked for with 25000.
        UTF16String key = kvocore::utility::FoldCase(dir);
        auto it = mFolderCache.find(key);
        if (it == mFolderCache.end()) {
            Index index;
            // With equal folded names in different subfolders, emplace keeps the first one listed.
            // The key is computed before f is moved from.
            for (UTF16String& f : ListFilesRecursive(dir, limit))
                index.emplace(kvocore::utility::FoldCase(LocatorFileName(f)), std::move(f));
            it = mFolderCache.emplace(key, std::move(index)).first;
        }
        return it->second;
    };
    UTF16String folded = kvocore::utility::FoldCase(name);
    auto search = [&](const Index& files) -> UTF16String {
        auto it = files.find(folded);
        return it == files.end() ? UTF16String() : it->second;
    };
    UTF16String media = WithTrailingSeparator(folder) + u"Avid MediaFiles";
    if (mFileChecks.IsDirectory(media)) {
        UTF16String f = search(listing(media, 0));
        if (!f.empty())
            return f;
    }
    return search(listing(folder, kFolderListingLimit));
}

} // namespace AAF

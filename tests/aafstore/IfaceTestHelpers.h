// Helpers of the interface tests: texts through BufLen/Get, temporary files, fixture lists.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AAFStore/AAF.h"
#include "Platform/kvoString.h"

namespace ifacetest {

namespace fs = std::filesystem;
using namespace aafstore;

inline std::u16string U16(const std::string& s) { return kvocore::utility::UTF8ToUTF16(s); }
inline std::string U8(const std::u16string& s) { return kvocore::utility::UTF16ToUTF8(s); }

// A text through its BufLen and Get calls; "<rc>" on failure.
template <class T, class L, class G> std::u16string Text(T* obj, L bufLen, G get, AAFRESULT* rc = nullptr) {
    aafUInt32 len = 0;
    AAFRESULT r = (obj->*bufLen)(&len);
    if (r == AAFRESULT_SUCCESS) {
        std::vector<aafCharacter> buf(len / 2 + 1, 0);
        r = (obj->*get)(buf.data(), len);
        if (r == AAFRESULT_SUCCESS) {
            if (rc) *rc = r;
            return std::u16string(buf.data());
        }
    }
    if (rc) *rc = r;
    return u"<" + U16(ResultName(r)) + u">";
}

inline std::u16string ClassName(IAAFObject* o) {
    Ptr<IAAFClassDef> cd;
    if (o->GetDefinition(&cd) != AAFRESULT_SUCCESS) return u"?";
    return Text(cd.get(), &IAAFClassDef::GetNameBufLen, &IAAFClassDef::GetName);
}

struct TempDir {
    fs::path path;
    TempDir() {
        std::string templ = (fs::temp_directory_path() / "ifacetest-XXXXXX").string();
        if (char* made = mkdtemp(templ.data())) path = made;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    std::u16string File(const std::string& name) const { return U16((path / name).string()); }
};

inline fs::path FixturesDir() { return fs::path(TESS_SHARED_FIXTURES) / "aaf"; }

inline std::vector<fs::path> FixtureFiles(const std::string& sub) {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::path dir = FixturesDir() / sub;
    if (!fs::is_directory(dir, ec)) return out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".aaf") out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

inline Ptr<IAAFFile> OpenRead(const fs::path& p, AAFRESULT* rc = nullptr) {
    Ptr<IAAFFile> f;
    AAFRESULT r = AAFFileOpenExistingRead(U16(p.string()).c_str(), 0, &f);
    if (rc) *rc = r;
    return f;
}

} // namespace ifacetest

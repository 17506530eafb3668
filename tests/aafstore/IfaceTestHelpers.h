// Helpers of the interface tests: texts through BufLen/Get, temporary files, fixture lists.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AAFStore/AAF.h"
#include "Platform/kvoString.h"
#include "support/FixtureFiles.h"
#include "support/TestFiles.h"

namespace ifacetest {

namespace fs = std::filesystem;
using namespace aafstore;

using testsupport::FixtureFiles;
using testsupport::FixturesDir;
using testsupport::U16;
using testsupport::U8;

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

// A scratch folder whose files are named for the layer's calls.
struct TempDir : testsupport::TempDir {
    TempDir() : testsupport::TempDir("ifacetest") {}
    std::u16string File(const std::string& name) const { return U16((path / name).string()); }
};

inline Ptr<IAAFFile> OpenRead(const fs::path& p, AAFRESULT* rc = nullptr) {
    Ptr<IAAFFile> f;
    AAFRESULT r = AAFFileOpenExistingRead(U16(p.string()).c_str(), 0, &f);
    if (rc) *rc = r;
    return f;
}

} // namespace ifacetest

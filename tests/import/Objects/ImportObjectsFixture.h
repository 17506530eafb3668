// A test fixture with an importer on the project's template and a composition at 30000/1001.
#pragma once
#include <memory>

#include <gtest/gtest.h>

#include "Core/ConversionLog.h"
#include "Import/Run/ProjectDocument.h"
#include "Model/AAFBase.h"
#include "Model/TessAAFComposition.h"
#include "import/Objects/ReadBack.h"

// The project document together with a project format, as the importer holds them (without the
// AAF reader).
struct TestImporter : AAF::AAFBase, TessAAFImport::ProjectDocument {
    TestImporter() : AAF::AAFBase(kvocore::UTF16String()), ProjectDocument(ReadBack::TemplateModulePath()) {}
};

class ImportObjectsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TessAAF::ClearConversionLog();
        importer = std::make_unique<TestImporter>();
        composition.SetName(u"Seq");
        composition.SetSequenceName(u"Seq");
    }
    void TearDown() override { TessAAF::ClearConversionLog(); }

    // A fresh importer and an empty log, for the next case of a table.
    void Reset()
    {
        importer.reset();
        SetUp();
    }

    // The composition at another edit rate, its frame rate updated.
    void SetEditRate(int32_t num, int32_t den)
    {
        composition.SetEditRate(Rational{num, den});
        composition.UpdateDerived();
    }

    XmlUtils::Element* Object(const TessAAFImport::Text& id) { return importer->FindObjectElement(id); }
    std::string Log() { return ReadBack::U8(TessAAF::ConversionLog()); }

    std::unique_ptr<TestImporter> importer;
    TessAAF::Composition composition;
};

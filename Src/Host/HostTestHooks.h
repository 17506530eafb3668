// Test hooks of the host integration: make the creation of an object fail, as a failed
// allocation would.
#pragma once

namespace TessAAF::TestHooks {

enum CreateKind : unsigned {
    kCreate_ExportSettings = 1,
    kCreate_Progress = 2,
    kCreate_Log = 4,
    kCreate_MessageBox = 8,
    kCreate_SaveFile = 16,
    kCreate_ImportOperation = 32,
    kCreate_ExportOperation = 64,
};

// A mask of CreateKind whose creation fails; 0 clears.
void SetFailingCreates(unsigned mask);
bool CreateFails(CreateKind kind);

} // namespace TessAAF::TestHooks

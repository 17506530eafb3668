// The reader's questions answered by what the host side installed (the dialog bridge).
#include "Reader/AAFImporter.h"

namespace AAF {

ImportQuestions& DefaultImportQuestions()
{
    return TessAAF::InstalledUserQuestions();
}

} // namespace AAF

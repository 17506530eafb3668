// The object tree as text: one line per object and per property, in a stable order (properties
// by ascending pid, collection elements in stored order). Used by aafdump and the tests.
#pragma once
#include "AAFStore/ObjectStore.h"
#include <ostream>

namespace aafstore {

void DumpObject(const Object& object, std::ostream& out, int indent = 0);
void DumpStore(const Store& store, std::ostream& out);

} // namespace aafstore

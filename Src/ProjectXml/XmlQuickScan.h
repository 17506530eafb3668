// A fast path from XML bytes to the project tree for the documents the import writes.
#pragma once
#include <cstddef>
#include <string_view>

namespace XmlUtils {

class Document;

// Called with the offset up to which the bytes are no longer needed.
using ConsumedFn = void (*)(void* context, size_t offset);

// Builds the tree of a well-formed UTF-8 document that has no DOCTYPE, comment, processing
// instruction (other than the XML declaration), CDATA section, carriage return, entity other
// than the predefined ones, non-ASCII name or repeated attribute. False for anything else,
// errors included: the full parser then decides, so that the accepted documents, their trees
// and the failures stay those of the full parser. The document must be empty.
bool QuickScan(std::string_view xml, Document& document, ConsumedFn consumed = nullptr, void* context = nullptr);

} // namespace XmlUtils

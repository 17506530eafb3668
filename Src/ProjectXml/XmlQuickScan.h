// A fast path from XML bytes to the project tree for the documents the import writes.
#pragma once
#include <cstddef>
#include <string_view>

namespace XmlUtils {

class Document;

// Called with a stretch of the bytes, from its start up to the offset, that is no longer needed;
// stretches scanned side by side call it from their own threads.
using ConsumedFn = void (*)(void* context, size_t start, size_t offset);

// Builds the tree of a well-formed UTF-8 document that has no DOCTYPE, comment, processing
// instruction (other than the XML declaration), CDATA section, carriage return, entity other
// than the predefined ones, non-ASCII name or repeated attribute. False for anything else,
// errors included: the full parser then decides, so that the accepted documents, their trees
// and the failures stay those of the full parser. The document must be empty.
//
// With sections > 1 the document is cut into up to that many stretches before top-level elements
// laid out as the project writer does (a line indented by two spaces), scanned side by side. Each
// stretch must then hold complete elements at the document element's level; when one does not
// (the cut was deeper in the tree after all) the scan fails and the document is left unusable:
// scanning it whole into a new document decides. Names may then get other ids than in one pass.
//
// With dropLayout, a text of white space only is left out where it stands before or after an
// element (the layout between elements); a text that is an element's whole content stays.
bool QuickScan(std::string_view xml, Document& document, ConsumedFn consumed = nullptr, void* context = nullptr,
               unsigned sections = 1, bool dropLayout = false);

// XML white space only: the layout that dropLayout leaves out beside elements.
bool IsLayoutSpace(std::string_view text);
bool IsLayoutSpace(std::u16string_view text);

} // namespace XmlUtils

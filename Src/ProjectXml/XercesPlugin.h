// The interface of the Xerces-C parser, built as a library of its own (libtessaron-xerces.so) that
// the module loads on first use: most runs never need it, and loading Xerces with what it links
// costs more than a small import.
#pragma once
#include <cstddef>

extern "C" {

struct TessXmlAttribute {
    const char16_t* name; // 0-terminated
    const char16_t* value;
};

// The parse's events, in document order; each returns 0 to go on, anything else ends the parse.
struct TessXmlHandler {
    void* context;
    int (*startElement)(void* context, const char16_t* name, const TessXmlAttribute* attributes, size_t count);
    int (*endElement)(void* context);
    int (*characters)(void* context, const char16_t* chars, size_t length);
};

// Parses the file at path (UTF-8), or the size bytes when path is null: validation automatic, no
// namespaces, no schema, entities expanded; warnings ignored. 0 when the whole document parsed
// and no handler call refused.
using TessXmlParseFn = int (*)(const char* path, const char* bytes, size_t size, const TessXmlHandler* handler);
}

namespace XmlUtils {
inline constexpr char kXercesPluginName[] = "libtessaron-xerces.so";
inline constexpr char kXercesParseSymbol[] = "TessXercesParse";
} // namespace XmlUtils

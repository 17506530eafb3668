// libtessaron-xerces.so: Xerces-C's SAX2 parser behind the plain interface of XercesPlugin.h.
#include "ProjectXml/XercesPlugin.h"

#include <memory>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

// The casts between the two character types below rely on equal size.
static_assert(sizeof(XMLCh) == sizeof(char16_t), "Xerces texts are UTF-16 code units");

namespace {

// Thrown to leave the parser from inside a callback, and caught in TessXercesParse.
struct Stop {};

// Keeps the library initialised while a parse runs (the library counts its users).
class LibraryUse {
public:
    LibraryUse() { xercesc::XMLPlatformUtils::Initialize(); }
    ~LibraryUse() { xercesc::XMLPlatformUtils::Terminate(); }
};

// Passes the parser's events on to the C callbacks. A callback that returns anything but 0 ends
// the parse.
class Forward final : public xercesc::DefaultHandler {
public:
    explicit Forward(const TessXmlHandler& to) : mTo(to) {}
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const qname,
                      const xercesc::Attributes& attributes) override
    {
        // The vector is reused to save allocations. Its pointers refer to the parser's own texts,
        // so the receiver must copy what it wants to keep.
        mAttributes.clear();
        for (XMLSize_t i = 0; i < attributes.getLength(); ++i)
            mAttributes.push_back({reinterpret_cast<const char16_t*>(attributes.getQName(i)),
                                   reinterpret_cast<const char16_t*>(attributes.getValue(i))});
        if (mTo.startElement(mTo.context, reinterpret_cast<const char16_t*>(qname), mAttributes.data(),
                             mAttributes.size()) != 0)
            throw Stop{};
    }
    void endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) override
    {
        if (mTo.endElement(mTo.context) != 0)
            throw Stop{};
    }
    void characters(const XMLCh* const chars, const XMLSize_t length) override
    {
        if (mTo.characters(mTo.context, reinterpret_cast<const char16_t*>(chars), length) != 0)
            throw Stop{};
    }
    // With a DTD the parser reports white space between elements here. Sent on as text, it lets
    // the receiver decide about layout.
    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length) override { characters(chars, length); }
    void warning(const xercesc::SAXParseException&) override {}
    // Validity errors end the parse just as syntax errors do, while warnings are ignored.
    void error(const xercesc::SAXParseException&) override { throw Stop{}; }
    void fatalError(const xercesc::SAXParseException&) override { throw Stop{}; }

private:
    // Only a reference, so the caller's handler must live through the parse.
    const TessXmlHandler& mTo;
    std::vector<TessXmlAttribute> mAttributes;
};

} // namespace

extern "C" __attribute__((visibility("default"))) int TessXercesParse(const char* path, const char* bytes,
                                                                      size_t size, const TessXmlHandler* handler)
{
    if (!handler || !handler->startElement || !handler->endElement || !handler->characters)
        return 1;
    try {
        // Declared outside the inner try, so that the reader and the input source are destroyed
        // before Terminate runs. The outer try catches a failing Initialize.
        LibraryUse library;
        try {
            std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
            reader->setFeature(xercesc::XMLUni::fgSAX2CoreValidation, true);
            // Together with the validation feature this validates only documents that name a
            // grammar.
            reader->setFeature(xercesc::XMLUni::fgXercesDynamic, true);
            // Names then arrive with their prefix as written, in qname.
            reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, false);
            reader->setFeature(xercesc::XMLUni::fgXercesSchema, false);
            reader->setFeature(xercesc::XMLUni::fgXercesSchemaFullChecking, false);
            Forward forward(*handler);
            reader->setContentHandler(&forward);
            reader->setErrorHandler(&forward);
            // A path takes precedence, and bytes and size are then not looked at.
            if (path) {
                reader->parse(path);
            } else {
                xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes), size, "buffer");
                reader->parse(source);
            }
        } catch (...) {
            return 1; // the library's exceptions end before it is terminated
        }
        return 0;
    } catch (...) {
        return 1;
    }
}

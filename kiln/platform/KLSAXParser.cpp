/*
 * Parses XML text with TinyXML-2 and replays the resulting tree as delegator calls. parse builds a
 * document and stops on any parse error, then lets an XmlSaxHander walk it. The handler turns each
 * element entry and exit and each text node into startElement, endElement and textHandler calls,
 * and skips declarations, comments and unknown nodes. Every string handed to the delegator points
 * into the document, which lives only until parse returns.
 */
#include "kiln/platform/KLSAXParser.h"

#include "kiln/platform/KLFileUtils.h"

#include <tinyxml2.h>

#include <cstring>
#include <vector>

namespace kiln
{

// Turns the walk of a parsed document into delegator calls.
class XmlSaxHander : public tinyxml2::XMLVisitor
{
public:
    explicit XmlSaxHander(KLSAXParser* parser) : m_pParser(parser) {}

    bool VisitEnter(const tinyxml2::XMLDocument&) override { return true; }
    bool VisitExit(const tinyxml2::XMLDocument&) override { return true; }

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute) override
    {
        // The vector is rebuilt for every element, so an atts array kept by the delegator is
        // overwritten at the next element.
        m_attributes.clear();
        for (const tinyxml2::XMLAttribute* attribute = firstAttribute; attribute != nullptr;
             attribute = attribute->Next())
        {
            m_attributes.push_back(attribute->Name());
            m_attributes.push_back(attribute->Value());
        }
        // The null entry is the terminator delegators scan for; an element with no attributes gets
        // only this entry.
        m_attributes.push_back(nullptr);
        m_pParser->getDelegator()->startElement(m_pParser, element.Value(), m_attributes.data());
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override
    {
        m_pParser->getDelegator()->endElement(m_pParser, element.Value());
        return true;
    }

    bool Visit(const tinyxml2::XMLDeclaration&) override { return true; }

    bool Visit(const tinyxml2::XMLText& text) override
    {
        const char* value = text.Value();
        // The length comes from strlen, since the text is zero-terminated inside the document.
        m_pParser->getDelegator()->textHandler(m_pParser, value, static_cast<int>(std::strlen(value)));
        return true;
    }

    bool Visit(const tinyxml2::XMLComment&) override { return true; }
    bool Visit(const tinyxml2::XMLUnknown&) override { return true; }

private:
    KLSAXParser* m_pParser;
    // Reused from element to element.
    std::vector<const char*> m_attributes;
};

KLSAXParser::KLSAXParser() : m_pDelegator(nullptr) {}

KLSAXParser::~KLSAXParser() = default;

bool KLSAXParser::init(const char* /*pszEncoding*/)
{
    return true;
}

void KLSAXParser::setDelegator(KLSAXDelegator* pDelegator)
{
    m_pDelegator = pDelegator;
}

bool KLSAXParser::parse(const char* pXMLData, unsigned int uDataLength)
{
    if (m_pDelegator == nullptr || pXMLData == nullptr)
    {
        return false;
    }
    // Entities are processed and whitespace is kept, so text nodes arrive with their original
    // spacing.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // TinyXML-2 empties the document on an error; walking it would report a broken file as an
    // empty, successful one.
    if (document.Parse(pXMLData, uDataLength) != tinyxml2::XML_SUCCESS)
    {
        return false;
    }
    XmlSaxHander handler(this);
    // Returning true from every visit keeps the walk going over the whole tree.
    return document.Accept(&handler);
}

bool KLSAXParser::parse(const char* pszFile)
{
    unsigned long size = 0;
    unsigned char* data = KLFileUtils::sharedFileUtils()->getFileData(pszFile, "rt", &size);
    bool ok = false;
    // The length must fit the unsigned int that the buffer overload takes.
    if (data != nullptr && size > 0 && size <= 0xFFFFFFFFul)
    {
        ok = parse(reinterpret_cast<const char*>(data), static_cast<unsigned int>(size));
    }
    // Freed on every path, whether or not the parse ran.
    delete[] data;
    return ok;
}

} // namespace kiln

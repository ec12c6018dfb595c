#pragma once
// An event-style XML reader: the document is parsed whole by TinyXML-2 and then walked depth
// first, every element start, element end and text node becoming a call on a delegator. A
// document that does not parse delivers no event and fails the parse. Main thread only.

namespace kiln
{

// Receives the events of a parse. The texts belong to the parsed document and are valid only
// during the call; `ctx` is the parser.
class KLSAXDelegator
{
public:
    virtual ~KLSAXDelegator() = default;
    // `atts` alternates attribute names and values in document order and ends with a null entry.
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    // `len` bytes of text, not zero-terminated by contract.
    virtual void textHandler(void* ctx, const char* s, int len) = 0;
};

class KLSAXParser
{
public:
    KLSAXParser();
    ~KLSAXParser();

    // The encoding is ignored: TinyXML-2 reads UTF-8. Always true.
    bool init(const char* pszEncoding);
    // Not owned.
    void setDelegator(KLSAXDelegator* pDelegator);
    KLSAXDelegator* getDelegator() const { return m_pDelegator; }

    // Parses `length` bytes and reports the document to the delegator. False, with no event,
    // when the bytes are not a well-formed document (or there is no delegator).
    bool parse(const char* pXMLData, unsigned int uDataLength);
    // The whole file through the file utilities; false for a file that cannot be read or is
    // empty, and for a malformed one.
    bool parse(const char* pszFile);

private:
    KLSAXParser(const KLSAXParser&) = delete;
    KLSAXParser& operator=(const KLSAXParser&) = delete;

    KLSAXDelegator* m_pDelegator;
};

} // namespace kiln

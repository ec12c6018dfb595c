/*
 * Builds the reference-counted string and reads values from it. The create functions return an
 * autoreleased KLString filled from text, raw bytes, a file or a printf format. The value getters
 * parse the stored text. createWithContentsOfFile goes through createWithData, and
 * createWithFormat goes through initWithFormatAndValist, so the cut at the first zero byte and the
 * format length cap also apply on those paths.
 */
#include "kiln/base/KLString.h"

#include "kiln/base/KLCLocale.h"
#include "kiln/base/KLDataVisitor.h"
#include "kiln/base/KLFileCalls.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kiln
{

KLString::KLString() = default;

// A null pointer becomes the empty text, because a std::string built from null is undefined.
KLString::KLString(const char* str) : m_sString(str != nullptr ? str : "") {}

KLString::KLString(const std::string& str) : m_sString(str) {}

KLString::KLString(const KLString& str) : KLObject(str), m_sString(str.m_sString) {}

KLString& KLString::operator=(const KLString& other)
{
    KLObject::operator=(other);
    m_sString = other.m_sString;
    return *this;
}

KLString::~KLString() = default;

KLString* KLString::create(const std::string& str)
{
    KLString* pRet = new KLString(str);
    // The caller must retain the result to keep it past the pool's drain.
    pRet->autorelease();
    return pRet;
}

KLString* KLString::createWithData(const unsigned char* pData, unsigned long nLen)
{
    if (pData == nullptr)
    {
        return nullptr;
    }
    // For example, the bytes "ab\0cd" with nLen 5 give textLen 2 and the text "ab". With no zero
    // byte, all nLen bytes are kept.
    const void* zero = std::memchr(pData, 0, nLen);
    size_t textLen = zero != nullptr ? static_cast<const unsigned char*>(zero) - pData : nLen;
    return create(std::string(reinterpret_cast<const char*>(pData), textLen));
}

KLString* KLString::createWithFormat(const char* format, ...)
{
    // If formatting fails, the string stays empty and is still returned, not null.
    KLString* pRet = create("");
    va_list ap;
    va_start(ap, format);
    pRet->initWithFormatAndValist(format, ap);
    va_end(ap);
    return pRet;
}

KLString* KLString::createWithContentsOfFile(const char* pszFileName)
{
    unsigned long size = 0;
    unsigned char* pData = klFileCalls().getFileData(pszFileName, "rb", &size);
    if (pData == nullptr)
    {
        return nullptr;
    }
    KLString* pRet = createWithData(pData, size);
    // createWithData has already copied the bytes into the string, so the file buffer is freed
    // here.
    delete[] pData;
    return pRet;
}

bool KLString::initWithFormatAndValist(const char* format, va_list ap)
{
    if (format == nullptr)
    {
        return false;
    }
    KLCLocaleScope cLocale;

    // Most texts fit on the stack; a longer one is formatted again into a buffer of its
    // size, cut at the maximum length.
    char small[256];
    va_list probe;
    // A va_list that vsnprintf has consumed cannot be used again, so the probe works on a copy and
    // ap stays whole for a second pass.
    va_copy(probe, ap);
    int needed = std::vsnprintf(small, sizeof(small), format, probe);
    va_end(probe);
    if (needed < 0)
    {
        return false;
    }
    // A text of 255 characters still fits: 255 plus the terminator is 256.
    if (static_cast<size_t>(needed) < sizeof(small))
    {
        m_sString = small;
        return true;
    }

    // For example, 300 characters need a 301-byte buffer.
    size_t size = static_cast<size_t>(needed) + 1;
    // For example, 200000 characters get a 102400-byte buffer, which keeps the first 102399
    // characters.
    if (size > kKLStringMaxFormatLength)
    {
        size = kKLStringMaxFormatLength;
    }
    // With nothrow, a failed allocation returns false and leaves the text unchanged instead of
    // throwing.
    char* buffer = new (std::nothrow) char[size];
    if (buffer == nullptr)
    {
        return false;
    }
    std::vsnprintf(buffer, size, format, ap);
    m_sString = buffer;
    delete[] buffer;
    return true;
}

int KLString::intValue() const
{
    if (m_sString.empty())
    {
        return 0;
    }
    // Out-of-range numbers saturate instead of wrapping.
    long value = strtol_l(m_sString.c_str(), nullptr, 10, klCLocale());
    // When long is wider than int, "3000000000" gives INT_MAX.
    if (value > INT_MAX)
    {
        return INT_MAX;
    }
    if (value < INT_MIN)
    {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

float KLString::floatValue() const
{
    return static_cast<float>(doubleValue());
}

double KLString::doubleValue() const
{
    if (m_sString.empty())
    {
        return 0.0;
    }
    return klStrtod(m_sString.c_str(), nullptr);
}

bool KLString::boolValue() const
{
    const char* text = m_sString.c_str();
    // Only exact matches count, so "False" or " 0" is true.
    return !(text[0] == '\0' || std::strcmp(text, "0") == 0 || std::strcmp(text, "false") == 0);
}

KLObject* KLString::copyWithZone(KLZone* /*pZone*/)
{
    // The copy has one reference, is not autoreleased and ignores the zone.
    return new KLString(m_sString.c_str());
}

bool KLString::isEqual(const KLObject* pObject)
{
    const KLString* pOther = dynamic_cast<const KLString*>(pObject);
    // A null pointer or an object of another class gives false.
    return pOther != nullptr && pOther->m_sString == m_sString;
}

void KLString::acceptVisitor(KLDataVisitor& visitor)
{
    visitor.visit(this);
}

} // namespace kiln

#pragma once
// The reference-counted string with numeric conversions. Conversions and formatting use the
// C locale whatever the process locale is.

#include "kiln/base/KLObject.h"

#include <cstdarg>
#include <string>

namespace kiln
{

// Longest text, terminator included, that createWithFormat produces; longer output is cut.
constexpr unsigned int kKLStringMaxFormatLength = 1024 * 100;

class KLString : public KLObject
{
public:
    KLString();
    explicit KLString(const char* str);
    explicit KLString(const std::string& str);
    KLString(const KLString& str);
    KLString& operator=(const KLString& other);
    ~KLString() override;

    static KLString* create(const std::string& str);
    // The bytes up to the first zero byte (or all of them); null when bytes is null.
    static KLString* createWithData(const unsigned char* pData, unsigned long nLen);
    static KLString* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The whole file as text, up to its first zero byte; null when the file cannot be read.
    static KLString* createWithContentsOfFile(const char* pszFileName);

    // Replaces the text by the formatted output; false, and the text unchanged, on failure.
    bool initWithFormatAndValist(const char* format, va_list ap);

    const char* getCString() const { return m_sString.c_str(); }
    unsigned int length() const { return static_cast<unsigned int>(m_sString.length()); }

    // Decimal integer after optional blanks and sign; 0 when there is none.
    int intValue() const;
    float floatValue() const;
    double doubleValue() const;
    // False for the empty text, "0" and "false"; true for anything else.
    bool boolValue() const;

    KLObject* copyWithZone(KLZone* pZone) override;
    bool isEqual(const KLObject* pObject) override;
    void acceptVisitor(KLDataVisitor& visitor) override;

    std::string m_sString;
};

} // namespace kiln

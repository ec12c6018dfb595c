#pragma once
// UTF-8 to UTF-16 conversion and the UTF-16 text helpers of the bitmap-font label.
// UTF-16 text is either an array of unsigned 16-bit units ending with a zero unit, or a
// vector of units without terminator.

#include <string>
#include <vector>

namespace kiln
{

// Converts a UTF-8 C string into a new zero-terminated UTF-16 array (one unit more than the
// byte length of the input, freed by the caller with delete[]). Null for a null input or
// ill-formed UTF-8. When given, *outCount receives the number of units before the zero (0
// on failure).
unsigned short* kl_utf8_to_utf16(const char* str, int* outCount = nullptr);

// Strict conversion of well-formed UTF-8 into wide characters of 1, 2 or 4 bytes. Width 1
// only validates and copies; width 2 writes UTF-16 units; width 4 writes code points. The
// caller provides room for one wide character per source byte at ResultPtr. On success
// returns true and advances ResultPtr past the written data; on failure returns false and
// points ErrorPtr at the offending sequence. Any other width stops the program.
bool ConvertUTF8toWide(unsigned WideCharWidth, const std::string& Source, char*& ResultPtr,
                       const unsigned char*& ErrorPtr);

// Number of units before the first zero unit (0 for a null text).
int kl_wcslen(const unsigned short* str);

// The units of a zero-terminated UTF-16 text, without the terminator (empty for null).
std::vector<unsigned short> kl_utf16_vec_from_utf16_str(const unsigned short* str);

// True for the Unicode white-space characters of the basic plane: U+0009..U+000D, U+0020,
// U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool isspace_unicode(unsigned short ch);

// When the last unit is white space, removes the whole trailing run of white space.
void kl_utf8_trim_ws(std::vector<unsigned short>& str);

// Index of the last unit that differs from `ch`; -1 when every unit equals it or none is there.
int kl_utf16_find_last_not_char(const std::vector<unsigned short>& str, unsigned short ch);

} // namespace kiln

#pragma once
// Shared helpers of the game: the text conversion of the language tables, which are kept in
// GBK, into the UTF-8 the labels need; the share sentence with the download link; and the
// type-name table filled at launch.

#include <cstdint>
#include <map>
#include <string>
#include <strings.h>

// Converts inLen bytes of in from fromCode to toCode into out (outLen bytes, not terminated by
// the conversion). Returns the number of bytes written, or -1 for an empty input, -5 when out
// is full, -6 for any other failure (the converter cannot be made, among others). An illegal
// input sequence is left out and the rest converted; an incomplete sequence at the end stops
// the conversion with what was converted.
int convertCharset(const char* fromCode, const char* toCode, char* out, int outLen, const char* in, int inLen);

// The UTF-8 form of a NUL-terminated GBK text; after a failure, what was converted before it.
std::string gbkToUtf8(const char* text);

// The share text: the sentence (UTF-8, with one "%d") with the score put in, followed by the
// game's download link. The sentence is formatted before the link is added, so the link is
// never read as a format. An empty sentence stays empty (no link on its own).
std::string shareTextWithLink(const std::string& sentence, int score);

// Keys compare without regard to letter case.
struct strPred
{
    bool operator()(const char* a, const char* b) const { return strcasecmp(a, b) < 0; }
};

// Fills the table of data-type names and their one-byte codes; called first thing at launch.
void initTypeNameTable();
// The table as filled by initTypeNameTable (empty before).
const std::map<const char*, std::uint8_t, strPred>& getTypeNameTable();

// Ends the process when a picture the game cannot do without is missing: sizes, bodies and
// scrolling are computed from it, so going on would divide by zero or build degenerate shapes.
// Only a broken install gets here; the message names the file.
[[noreturn]] void stopForMissingPicture(const char* fileName);

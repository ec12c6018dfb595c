#pragma once
// Shared helpers of the game: the text conversion of the language tables, which are kept in
// GBK, into the UTF-8 the labels need; the share sentence with the download link; and the
// type-name table filled at launch.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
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

namespace kiln
{
namespace ui
{
class Label;
class Widget;
} // namespace ui
} // namespace kiln

// Ends the process when a picture the game cannot do without cannot be used: sizes, bodies and
// scrolling are computed from it, so going on would divide by zero or build degenerate shapes.
// Only a broken install gets here; the one line on standard error names the file, as
// "orlune: missing picture <file>" when there is no such file and "orlune: unreadable picture
// <file>" when it does not decode.
[[noreturn]] void stopForUnusablePicture(const char* fileName);

// Ends the process, as stopForUnusablePicture does, at the first of the pictures that cannot be
// used. A screen checks when it is built every picture it may show later (a background drawn at
// random as it scrolls, a button's other look, an animation's frames): a picture found missing
// then would leave the screen blank or a button unseen halfway through a game.
void requirePictures(std::initializer_list<const char*> fileNames);
template <std::size_t N> void requirePictures(const char* const (&fileNames)[N])
{
    for (const char* fileName : fileNames)
    {
        requirePictures({fileName});
    }
}
// The six background pictures the start and play screens draw from at random.
void requireBackgroundPictures();

// For a file the game can do without (a sound, the statistics' font): one line on standard
// error, "orlune: missing <kind> <file>: the game plays on without it", or "unreadable" for a
// file that is there.
void reportUnusableFile(const char* kind, const char* fileName);
// reportUnusableFile for the bitmap font: its page picture when the description reads, else
// the description.
void reportUnusableFont(const char* fntFile);

// The root widget of a screen's UI file. A screen without its file, or without a picture the
// file names, has no buttons or a button unseen, so the player would be stuck on it: the process
// ends instead, with "orlune: missing UI file <file>" or "orlune: unreadable UI file <file>" on
// standard error, or for the picture the line of stopForUnusablePicture.
kiln::ui::Widget* requiredScreen(const char* fileName);

// Scales a one-line caption down, never up, until it fits its space, so that a translation
// longer than the English text neither runs off the screen nor into its neighbour; a caption
// that fits keeps its size. Its space is what holds it: the button it sits on, or else the
// panel or screen it stands on, less a margin on each side, and on its own line no more than
// halfway to the next caption. Needs the caption's screen entered (its place known). A text
// box (a label with a text area) instead gets a smaller font size, never a larger one, until
// its text, wrapped in the box's width, fits the box's height.
void fitCaption(kiln::ui::Label* label);

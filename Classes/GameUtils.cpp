#include "Classes/GameUtils.h"

#include "Classes/GameConfig.h"
#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/widgets/Label.h"
#include "kiln/base/KLArray.h"
#include "kiln/core/KLDirector.h"
#include "kiln/labels/KLBMFontConfiguration.h"
#include "kiln/labels/KLLabelTTF.h"
#include "kiln/platform/KLFileUtils.h"
#include "kiln/textures/KLTextureCache.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iconv.h>
#include <vector>

namespace
{

std::map<const char*, std::uint8_t, strPred> typeNameTable;

// glibc's iconv cannot be switched to discarding illegal sequences, so the caller steps over
// one byte of an illegal sequence and converts on.
int convertAll(iconv_t cd, char* out, int outLen, const char* in, int inLen)
{
    char* inPtr = const_cast<char*>(in);
    size_t inLeft = static_cast<size_t>(inLen);
    char* outPtr = out;
    size_t outLeft = static_cast<size_t>(outLen);
    while (inLeft > 0)
    {
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1))
        {
            continue;
        }
        if (errno == EILSEQ)
        {
            ++inPtr;
            --inLeft;
        }
        else if (errno == EINVAL)
        {
            break;
        }
        else if (errno == E2BIG)
        {
            return -5;
        }
        else
        {
            return -6;
        }
    }
    // Counted rather than measured with strlen: a buffer filled to the last byte has no end mark.
    return static_cast<int>(outPtr - out);
}

} // namespace

int convertCharset(const char* fromCode, const char* toCode, char* out, int outLen, const char* in, int inLen)
{
    iconv_t cd = iconv_open(toCode, fromCode);
    if (cd == reinterpret_cast<iconv_t>(-1))
    {
        return -6;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const int result = inLen == 0 ? -1 : convertAll(cd, out, outLen, in, inLen);
    iconv_close(cd);
    return result;
}

std::string gbkToUtf8(const char* text)
{
    const size_t length = strlen(text);
    if (length == 0)
    {
        return std::string();
    }
    // UTF-8 takes at most 1.5 times the bytes of GBK; four times plus one always leaves the end mark.
    std::vector<char> buffer(4 * length + 1, '\0');
    const int result =
        convertCharset("GBK", "UTF-8", buffer.data(), static_cast<int>(4 * length), text, static_cast<int>(length));
    return result == 0 ? std::string() : std::string(buffer.data());
}

std::string shareTextWithLink(const std::string& sentence, int score)
{
    if (sentence.empty())
    {
        return sentence;
    }
    char text[1000] = {};
    snprintf(text, sizeof(text), sentence.c_str(), score);
    return text + gameconfig::downloadLink();
}

void initTypeNameTable()
{
    static const std::pair<const char*, std::uint8_t> entries[] = {
        {"bool", 1},      {"char", 2},      {"uchar", 3},   {"short", 4},   {"ushort", 5},    {"int", 6},
        {"uint", 7},      {"float", 8},     {"uchar3", 9},  {"uchar4", 10}, {"int2", 11},     {"int4", 12},
        {"float2", 13},   {"float4", 14},   {"str", 15},    {"bool_n", 16}, {"char_n", 17},   {"uchar_n", 18},
        {"short_n", 19},  {"ushort_n", 20}, {"int_n", 21},  {"uint_n", 22}, {"float_n", 23},  {"str_n", 24},
        {"uchar3_n", 25}, {"uchar4_n", 26}, {"int2_n", 27}, {"int4_n", 28}, {"float2_n", 29}, {"float4_n", 30},
        {"rgb", 9},       {"rgb_n", 25},    {"rgba", 10},   {"rgba_n", 26}, {"size2", 13},    {"size2_n", 29},
        {"pos2", 13},     {"pos2_n", 29},   {"rect", 14},   {"rect_n", 30},
    };
    for (const auto& entry : entries)
    {
        typeNameTable.insert(entry);
    }
}

const std::map<const char*, std::uint8_t, strPred>& getTypeNameTable()
{
    return typeNameTable;
}

namespace
{

bool resourceExists(const char* fileName)
{
    kiln::KLFileUtils* files = kiln::KLFileUtils::sharedFileUtils();
    return files->isFileExist(files->fullPathForFilename(fileName));
}

// The line goes to standard error, as the program's other reasons for stopping do; standard
// output keeps only what the engine itself says.
void sayUnusableFile(const char* kind, const char* fileName, const char* consequence)
{
    std::fprintf(stderr, "orlune: %s %s %s%s\n", resourceExists(fileName) ? "unreadable" : "missing", kind, fileName,
                 consequence);
}

[[noreturn]] void stopForUnusableFile(const char* kind, const char* fileName)
{
    sayUnusableFile(kind, fileName, "");
    std::fflush(stdout);
    // _Exit: static destructors must not run while the audio and frame threads still do.
    std::_Exit(EXIT_FAILURE);
}

// The name, as the game names its files (relative to the resources), of a file that a resource
// names by its own place: a UI file's pictures are named in full through its folder
// ("<its folder>/../resource/image/x.png"); a name that is not in full is already relative to
// the resources, as a font's page picture is.
std::string nameBeside(const std::string& path, const char* resource)
{
    namespace fs = std::filesystem;
    if (!fs::path(path).is_absolute())
    {
        return fs::path(path).lexically_normal().string();
    }
    const fs::path place = kiln::KLFileUtils::sharedFileUtils()->fullPathForFilename(resource);
    const fs::path relative = fs::path(path).lexically_relative(place.parent_path());
    return (fs::path(resource).parent_path() / relative).lexically_normal().string();
}

// A picture is usable once it is in the texture cache: a picture already shown is found there at
// once, one that failed is tried again and fails again.
bool pictureUsable(const std::string& fileName)
{
    return kiln::KLTextureCache::sharedTextureCache()->addImage(fileName.c_str()) != nullptr;
}

// The walk calls no code of the game's, so nothing changes the tree under it.
void requireWidgetPictures(kiln::ui::Widget* widget, const char* screenFile)
{
    for (const std::string& file : widget->getTextureFiles())
    {
        if (!pictureUsable(file))
        {
            stopForUnusablePicture(nameBeside(file, screenFile).c_str());
        }
    }
    kiln::KLArray* children = widget->getChildren();
    for (unsigned i = 0; children != nullptr && i < children->count(); ++i)
    {
        requireWidgetPictures(static_cast<kiln::ui::Widget*>(children->objectAtIndex(i)), screenFile);
    }
}

// The widget's rectangle in world points. A panel's own origin is its lower left corner, any
// other widget's its anchor point; the node's anchor in points tells them apart.
kiln::KLRect worldRect(kiln::ui::Widget* widget)
{
    const kiln::KLSize size = widget->getSize();
    const kiln::KLPoint anchor = widget->getAnchorPoint();
    const kiln::KLPoint inPoints = widget->getAnchorPointInPoints();
    const kiln::KLPoint low(inPoints.x - size.width * anchor.x, inPoints.y - size.height * anchor.y);
    const kiln::KLPoint a = widget->convertToWorldSpace(low);
    const kiln::KLPoint b = widget->convertToWorldSpace(kiln::KLPoint(low.x + size.width, low.y + size.height));
    return kiln::KLRect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

// Of the room on each side of a caption, this share is kept free.
const float kCaptionMargin = 0.04f;

// Whether the text box's text at a font size shows whole in its box: wrapped in the box's width
// with as many lines as it takes (the box itself would cut the lines beyond its height), it is
// no taller than the box, and no word of it is wider.
bool textFitsBox(const kiln::KLLabelTTF* box, int fontSize)
{
    const kiln::KLSize room = box->getDimensions();
    kiln::KLLabelTTF* measure = new kiln::KLLabelTTF();
    measure->initWithString(box->getString(), box->getFontName(), static_cast<float>(fontSize),
                            kiln::KLSize(room.width, 0), box->getHorizontalAlignment(), box->getVerticalAlignment());
    const kiln::KLSize text = measure->getContentSize();
    measure->release();
    return text.height <= room.height && text.width <= room.width;
}

// Scales a text box's font down, never up, until its text shows whole in its box.
void fitTextBox(kiln::ui::Label* label)
{
    auto* box = dynamic_cast<kiln::KLLabelTTF*>(label->getVirtualRenderer());
    if (box == nullptr || box->getString()[0] == '\0' || box->getDimensions().height <= 0)
    {
        return;
    }
    const int given = static_cast<int>(box->getFontSize());
    int size = given;
    while (size > 1 && !textFitsBox(box, size))
    {
        --size;
    }
    if (size != given)
    {
        label->setFontSize(size);
    }
}

} // namespace

void stopForUnusablePicture(const char* fileName)
{
    stopForUnusableFile("picture", fileName);
}

void requirePictures(std::initializer_list<const char*> fileNames)
{
    for (const char* fileName : fileNames)
    {
        if (!pictureUsable(fileName))
        {
            stopForUnusablePicture(fileName);
        }
    }
}

void requireBackgroundPictures()
{
    for (const char layer : {'A', 'B'})
    {
        for (int n = 1; n <= 3; ++n)
        {
            const std::string fileName =
                std::string("resource/image/ui_background_") + layer + std::to_string(n) + ".png";
            requirePictures({fileName.c_str()});
        }
    }
}

void reportUnusableFile(const char* kind, const char* fileName)
{
    sayUnusableFile(kind, fileName, ": the game plays on without it");
}

void reportUnusableFont(const char* fntFile)
{
    // A description that reads leaves its page picture as what cannot be used.
    kiln::KLBMFontConfiguration* font = kiln::FNTConfigLoadFile(fntFile);
    if (font != nullptr && !font->m_sAtlasName.empty())
    {
        reportUnusableFile("picture", nameBeside(font->m_sAtlasName, fntFile).c_str());
        return;
    }
    reportUnusableFile("font", fntFile);
}

kiln::ui::Widget* requiredScreen(const char* fileName)
{
    // A missing file is the game's to report, in its one line: the reader would add a line of
    // its own for any file it cannot read.
    if (!resourceExists(fileName))
    {
        stopForUnusableFile("UI file", fileName);
    }
    kiln::ui::Widget* root = kiln::extension::GUIReader::sharedReader()->widgetFromJsonFile(fileName);
    if (root == nullptr)
    {
        stopForUnusableFile("UI file", fileName);
    }
    requireWidgetPictures(root, fileName);
    return root;
}

void fitCaption(kiln::ui::Label* label)
{
    kiln::ui::Widget* parent = label == nullptr ? nullptr : label->getWidgetParent();
    if (parent == nullptr)
    {
        return;
    }
    // A text box wraps its text itself, so it is fitted by its font size.
    if (label->getTextAreaSize().width > 0)
    {
        fitTextBox(label);
        return;
    }
    // Measured at its own size (the UI files never scale a caption), so fitting again after
    // the screen is entered anew gives the same result.
    label->setScale(1);
    const kiln::KLRect own = worldRect(label);
    if (own.size.width <= 0)
    {
        return;
    }
    // The space that holds the caption, inside the part of the screen that shows.
    kiln::KLRect space = worldRect(parent);
    const kiln::KLSize visible = kiln::KLDirector::sharedDirector()->getVisibleSize();
    const kiln::KLPoint origin = kiln::KLDirector::sharedDirector()->getVisibleOrigin();
    float left = std::max(space.getMinX(), origin.x);
    float right = std::min(space.getMaxX(), origin.x + visible.width);
    const float margin = (right - left) * kCaptionMargin;
    left += margin;
    right -= margin;
    // Captions beside it on the same line: each may reach halfway, less the margin.
    const float centre = label->convertToWorldSpace(label->getAnchorPointInPoints()).x;
    kiln::KLArray* siblings = parent->getChildren();
    for (unsigned i = 0; siblings != nullptr && i < siblings->count(); ++i)
    {
        auto* other = dynamic_cast<kiln::ui::Label*>(static_cast<kiln::KLObject*>(siblings->objectAtIndex(i)));
        if (other == nullptr || other == label || !other->isVisible())
        {
            continue;
        }
        // On the same line: either's middle height lies within the other. Captions stacked
        // one above the other (a title over its number) do not share their width.
        const kiln::KLRect box = worldRect(other);
        const float ownMiddle = own.origin.y + own.size.height / 2;
        const float otherMiddle = box.origin.y + box.size.height / 2;
        const bool sameLine = (otherMiddle > own.getMinY() && otherMiddle < own.getMaxY()) ||
                              (ownMiddle > box.getMinY() && ownMiddle < box.getMaxY());
        const float otherCentre = box.origin.x + box.size.width / 2;
        if (!sameLine || std::fabs(otherCentre - centre) < 1)
        {
            continue;
        }
        const float half = (otherCentre + centre) / 2;
        if (otherCentre > centre)
        {
            right = std::min(right, half - margin / 2);
        }
        else
        {
            left = std::max(left, half + margin / 2);
        }
    }
    // The caption grows from its anchor: each side must fit on its own.
    const float leftPart = centre - own.getMinX();
    const float rightPart = own.getMaxX() - centre;
    float factor = 1;
    if (leftPart > 0)
    {
        factor = std::min(factor, (centre - left) / leftPart);
    }
    if (rightPart > 0)
    {
        factor = std::min(factor, (right - centre) / rightPart);
    }
    if (factor < 1)
    {
        label->setScale(std::max(factor, 0.0f));
    }
}

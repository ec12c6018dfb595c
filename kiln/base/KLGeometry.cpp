#include "kiln/base/KLGeometry.h"

#include "kiln/base/KLCLocale.h"

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace kiln
{

namespace
{

bool nearlyEqual(float a, float b)
{
    return std::fabs(a - b) < FLT_EPSILON;
}

// Like atof, but always with '.' as the decimal point, since property lists are written that
// way whatever locale the process runs under: leading blanks are skipped, anything after the
// number is ignored, no number gives 0. False for a number that is no finite float ("inf",
// "nan", "1e99"): the whole form is then malformed.
bool parseFloat(const std::string& text, float& out)
{
    const double value = klStrtod(text.c_str(), nullptr);
    if (!(std::fabs(value) <= FLT_MAX))
    {
        return false;
    }
    out = static_cast<float>(value);
    return true;
}

// Both parts of a "{a,b}" form as floats; false when either is no finite float.
bool parsePair(const std::vector<std::string>& parts, float& first, float& second)
{
    return parseFloat(parts[0], first) && parseFloat(parts[1], second);
}

// "{a,b}" → ["a", "b"]: the text between the first '{' and the first '}' must hold exactly two
// non-empty comma-separated parts and no further brace. Text outside the braces is ignored.
bool splitWithForm(const std::string& text, std::vector<std::string>& parts)
{
    parts.clear();
    if (text.empty())
    {
        return false;
    }
    const std::size_t open = text.find('{');
    const std::size_t close = text.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open)
    {
        return false;
    }
    const std::string content = text.substr(open + 1, close - open - 1);
    if (content.empty() || content.find_first_of("{}") != std::string::npos)
    {
        return false;
    }

    std::size_t start = 0;
    for (;;)
    {
        const std::size_t comma = content.find(',', start);
        if (comma == std::string::npos)
        {
            parts.push_back(content.substr(start));
            break;
        }
        parts.push_back(content.substr(start, comma - start));
        start = comma + 1;
    }
    if (parts.size() != 2 || parts[0].empty() || parts[1].empty())
    {
        parts.clear();
        return false;
    }
    return true;
}

} // namespace

bool KLPoint::equals(const KLPoint& other) const
{
    return nearlyEqual(x, other.x) && nearlyEqual(y, other.y);
}

float KLPoint::getLength() const
{
    return std::sqrt(x * x + y * y);
}

KLPoint KLPoint::normalize() const
{
    const float length = getLength();
    if (length == 0.0f)
    {
        return KLPoint(1.0f, 0.0f);
    }
    return *this / length;
}

bool KLSize::equals(const KLSize& other) const
{
    return nearlyEqual(width, other.width) && nearlyEqual(height, other.height);
}

bool KLRect::equals(const KLRect& other) const
{
    return origin.equals(other.origin) && size.equals(other.size);
}

bool KLRect::containsPoint(const KLPoint& point) const
{
    return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
}

KLPoint KLPointFromString(const char* text)
{
    std::vector<std::string> parts;
    KLPoint point;
    if (text == nullptr || !splitWithForm(text, parts) || !parsePair(parts, point.x, point.y))
    {
        return KLPointZero;
    }
    return point;
}

KLSize KLSizeFromString(const char* text)
{
    std::vector<std::string> parts;
    KLSize size;
    if (text == nullptr || !splitWithForm(text, parts) || !parsePair(parts, size.width, size.height))
    {
        return KLSizeZero;
    }
    return size;
}

KLRect KLRectFromString(const char* text)
{
    if (text == nullptr)
    {
        return KLRectZero;
    }
    const std::string all(text);

    // The rectangle runs from the first '{' to the third '}': "{{x,y},{w,h}}".
    const std::size_t open = all.find('{');
    std::size_t close = all.find('}');
    for (int i = 1; i < 3 && close != std::string::npos; ++i)
    {
        close = all.find('}', close + 1);
    }
    if (open == std::string::npos || close == std::string::npos)
    {
        return KLRectZero;
    }
    // A third '}' before the first '{' leaves nothing between them.
    const std::string content = close > open ? all.substr(open + 1, close - open - 1) : std::string();

    const std::size_t pointEnd = content.find('}');
    if (pointEnd == std::string::npos)
    {
        return KLRectZero;
    }
    const std::size_t comma = content.find(',', pointEnd);
    if (comma == std::string::npos)
    {
        return KLRectZero;
    }

    std::vector<std::string> pointParts;
    std::vector<std::string> sizeParts;
    KLRect rect;
    if (!splitWithForm(content.substr(0, comma), pointParts) || !splitWithForm(content.substr(comma + 1), sizeParts) ||
        !parsePair(pointParts, rect.origin.x, rect.origin.y) ||
        !parsePair(sizeParts, rect.size.width, rect.size.height))
    {
        return KLRectZero;
    }
    return rect;
}

} // namespace kiln

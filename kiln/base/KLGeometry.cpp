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
// number is ignored, no number gives 0.
float parseFloat(const std::string& text)
{
    return static_cast<float>(klStrtod(text.c_str(), nullptr));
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
    if (text == nullptr || !splitWithForm(text, parts))
    {
        return KLPointZero;
    }
    return KLPoint(parseFloat(parts[0]), parseFloat(parts[1]));
}

KLSize KLSizeFromString(const char* text)
{
    std::vector<std::string> parts;
    if (text == nullptr || !splitWithForm(text, parts))
    {
        return KLSizeZero;
    }
    return KLSize(parseFloat(parts[0]), parseFloat(parts[1]));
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
    if (!splitWithForm(content.substr(0, comma), pointParts) || !splitWithForm(content.substr(comma + 1), sizeParts))
    {
        return KLRectZero;
    }
    return KLRect(parseFloat(pointParts[0]), parseFloat(pointParts[1]), parseFloat(sizeParts[0]),
                  parseFloat(sizeParts[1]));
}

} // namespace kiln

#pragma once
// Plain geometric values of the engine, in points. They never allocate and are passed by value.
// Equality is per component within the single-precision epsilon, so values that went through
// a little float arithmetic still compare equal.

namespace kiln
{

class KLPoint
{
public:
    float x;
    float y;

    constexpr KLPoint() : x(0.0f), y(0.0f) {}
    constexpr KLPoint(float x, float y) : x(x), y(y) {}

    void setPoint(float newX, float newY)
    {
        x = newX;
        y = newY;
    }

    KLPoint operator+(const KLPoint& other) const { return KLPoint(x + other.x, y + other.y); }
    KLPoint operator-(const KLPoint& other) const { return KLPoint(x - other.x, y - other.y); }
    KLPoint operator*(float factor) const { return KLPoint(x * factor, y * factor); }
    // Dividing by 0 gives infinities; callers on hot paths do not pay for a check.
    KLPoint operator/(float divisor) const { return KLPoint(x / divisor, y / divisor); }

    bool equals(const KLPoint& other) const;
    float getLength() const;
    // A zero vector has no direction; (1, 0) keeps callers from dividing by zero.
    KLPoint normalize() const;
};

class KLSize
{
public:
    float width;
    float height;

    constexpr KLSize() : width(0.0f), height(0.0f) {}
    constexpr KLSize(float width, float height) : width(width), height(height) {}

    void setSize(float newWidth, float newHeight)
    {
        width = newWidth;
        height = newHeight;
    }

    bool equals(const KLSize& other) const;
};

// A negative size is stored as given; min and max then swap roles, which callers accept.
class KLRect
{
public:
    KLPoint origin;
    KLSize size;

    constexpr KLRect() = default;
    constexpr KLRect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}

    void setRect(float x, float y, float width, float height)
    {
        origin.setPoint(x, y);
        size.setSize(width, height);
    }

    float getMinX() const { return origin.x; }
    float getMinY() const { return origin.y; }
    float getMaxX() const { return origin.x + size.width; }
    float getMaxY() const { return origin.y + size.height; }

    bool equals(const KLRect& other) const;
    // All four edges count as inside, so a touch on the border of a node still hits it.
    bool containsPoint(const KLPoint& point) const;
};

// Each source file that includes this header gets its own copies.
static const KLPoint KLPointZero(0.0f, 0.0f);
static const KLSize KLSizeZero(0.0f, 0.0f);
static const KLRect KLRectZero(0.0f, 0.0f, 0.0f, 0.0f);

// Text forms found in property lists. Malformed text (including null) gives the zero value.
// Numbers are read with '.' as the decimal point whatever the process locale is.
KLPoint KLPointFromString(const char* text); // "{x,y}"
KLSize KLSizeFromString(const char* text);   // "{width,height}"
KLRect KLRectFromString(const char* text);   // "{{x,y},{width,height}}"

} // namespace kiln

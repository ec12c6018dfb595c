#pragma once
// How a widget asks its parent layout to place it: a margin plus, for linear layouts, a gravity,
// and for relative layouts an alignment against the parent or a named sibling. A widget keeps
// at most one parameter per kind, keyed by the kind.

#include "kiln/base/KLObject.h"

#include <string>

namespace kiln
{
namespace ui
{

// Distances kept from a neighbour or a parent edge.
class Margin
{
public:
    Margin();
    Margin(float l, float t, float r, float b);
    Margin(const Margin& other);
    Margin& operator=(const Margin& other);

    void setMargin(float l, float t, float r, float b);

    float left;
    float top;
    float right;
    float bottom;
};

// All four distances 0.
const Margin MarginZero = Margin();

// LayoutParameterType: the key under which a widget keeps a parameter.
enum LayoutParameterType
{
    LAYOUT_PARAMETER_NONE = 0,
    LAYOUT_PARAMETER_LINEAR = 1,
    LAYOUT_PARAMETER_RELATIVE = 2,
};

// LinearGravity. A vertical layout acts on right and centre horizontal, a horizontal one on
// bottom and centre vertical; anything else keeps the child at the left or the top.
enum LinearGravity
{
    LINEAR_GRAVITY_NONE = 0,
    LINEAR_GRAVITY_LEFT = 1,
    LINEAR_GRAVITY_TOP = 2,
    LINEAR_GRAVITY_RIGHT = 3,
    LINEAR_GRAVITY_BOTTOM = 4,
    LINEAR_GRAVITY_CENTER_VERTICAL = 5,
    LINEAR_GRAVITY_CENTER_HORIZONTAL = 6,
};

// RelativeAlign: 0 to 9 against the parent, 10 to 21 against the named sibling.
enum RelativeAlign
{
    RELATIVE_ALIGN_NONE = 0,
    RELATIVE_PARENT_TOP_LEFT = 1,
    RELATIVE_PARENT_TOP_CENTER = 2,
    RELATIVE_PARENT_TOP_RIGHT = 3,
    RELATIVE_PARENT_LEFT_CENTER = 4,
    RELATIVE_PARENT_CENTER = 5,
    RELATIVE_PARENT_RIGHT_CENTER = 6,
    RELATIVE_PARENT_BOTTOM_LEFT = 7,
    RELATIVE_PARENT_BOTTOM_CENTER = 8,
    RELATIVE_PARENT_BOTTOM_RIGHT = 9,
    RELATIVE_ABOVE_LEFT_ALIGNED = 10,
    RELATIVE_ABOVE_CENTERED = 11,
    RELATIVE_ABOVE_RIGHT_ALIGNED = 12,
    RELATIVE_LEFT_OF_TOP_ALIGNED = 13,
    RELATIVE_LEFT_OF_CENTERED = 14,
    RELATIVE_LEFT_OF_BOTTOM_ALIGNED = 15,
    RELATIVE_RIGHT_OF_TOP_ALIGNED = 16,
    RELATIVE_RIGHT_OF_CENTERED = 17,
    RELATIVE_RIGHT_OF_BOTTOM_ALIGNED = 18,
    RELATIVE_BELOW_LEFT_ALIGNED = 19,
    RELATIVE_BELOW_CENTERED = 20,
    RELATIVE_BELOW_RIGHT_ALIGNED = 21,
};

class LayoutParameter : public KLObject
{
public:
    LayoutParameter();
    ~LayoutParameter() override;

    // Type 0, zero margin, autoreleased.
    static LayoutParameter* create();

    void setMargin(const Margin& margin);
    const Margin& getMargin() const;
    int getLayoutType() const;

    // A new parameter of this class with the model's values (never the put flag), autoreleased.
    LayoutParameter* clone();
    // A new, empty parameter of this class, autoreleased.
    virtual LayoutParameter* createCloneInstance();
    // The base copies the margin; subclasses also copy their own fields from a model of their class.
    virtual void copyProperties(LayoutParameter* model);

protected:
    Margin m_margin;
    int m_eLayoutParameterType;
};

class LinearLayoutParameter : public LayoutParameter
{
public:
    LinearLayoutParameter();
    ~LinearLayoutParameter() override;

    // Type 1, gravity 0, zero margin, autoreleased.
    static LinearLayoutParameter* create();

    // Any integer is stored.
    void setGravity(int gravity);
    int getGravity() const;

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

protected:
    int m_eLinearGravity;
};

class RelativeLayoutParameter : public LayoutParameter
{
public:
    RelativeLayoutParameter();
    ~RelativeLayoutParameter() override;

    // Type 2, align 0, both names empty, not put, zero margin, autoreleased.
    static RelativeLayoutParameter* create();

    // Any integer is stored.
    void setAlign(int align);
    int getAlign() const;
    // The relative name of the sibling this widget is placed against. Null stores "".
    void setRelativeToWidgetName(const char* name);
    const char* getRelativeToWidgetName() const;
    // This widget's own relative name. Null stores "".
    void setRelativeName(const char* name);
    const char* getRelativeName() const;

    // Set by the relative layout once it placed the widget in the current pass.
    void setPut(bool put) { m_bPut = put; }
    bool isPut() const { return m_bPut; }

    LayoutParameter* createCloneInstance() override;
    void copyProperties(LayoutParameter* model) override;

protected:
    int m_eRelativeAlign;
    std::string m_strRelativeWidgetName;
    std::string m_strRelativeLayoutName;
    bool m_bPut;
};

} // namespace ui
} // namespace kiln

/*
 * Describes how a widget asks its parent layout to place it. Margin is a plain four-float value.
 * LayoutParameter holds a margin and a type key, and its subclasses add a linear gravity or a
 * relative alignment with two names. Cloning runs in two virtual steps: createCloneInstance makes
 * an empty object of the caller's class, then copyProperties fills it from the model. The base
 * step copies the margin, and each subclass adds its own fields only when the model is of its
 * class.
 */
#include "extensions/widgets/LayoutParameter.h"

namespace kiln
{
namespace ui
{

// --- Margin ------------------------------------------------------------------------------------

Margin::Margin() : left(0.0f), top(0.0f), right(0.0f), bottom(0.0f) {}

Margin::Margin(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

Margin::Margin(const Margin& other) : left(other.left), top(other.top), right(other.right), bottom(other.bottom) {}

// Goes through setMargin. Assigning a margin to itself only rewrites the same four values.
Margin& Margin::operator=(const Margin& other)
{
    setMargin(other.left, other.top, other.right, other.bottom);
    return *this;
}

void Margin::setMargin(float l, float t, float r, float b)
{
    left = l;
    top = t;
    right = r;
    bottom = b;
}

namespace
{
// Calls autorelease on the new object and returns the same pointer, so each create() stays a
// single expression.
template <typename T> T* autoreleased(T* parameter)
{
    parameter->autorelease();
    return parameter;
}
} // namespace

// --- LayoutParameter ---------------------------------------------------------------------------

LayoutParameter::LayoutParameter() : m_margin(), m_eLayoutParameterType(LAYOUT_PARAMETER_NONE) {}

LayoutParameter::~LayoutParameter() = default;

LayoutParameter* LayoutParameter::create()
{
    return autoreleased(new LayoutParameter());
}

void LayoutParameter::setMargin(const Margin& margin)
{
    m_margin = margin;
}

const Margin& LayoutParameter::getMargin() const
{
    return m_margin;
}

int LayoutParameter::getLayoutType() const
{
    return m_eLayoutParameterType;
}

// For example, a LinearLayoutParameter with gravity 3 gets a LinearLayoutParameter from the
// virtual createCloneInstance. The virtual copyProperties then gives it the margin and gravity 3.
LayoutParameter* LayoutParameter::clone()
{
    LayoutParameter* parameter = createCloneInstance();
    parameter->copyProperties(this);
    return parameter;
}

// A new base instance, type 0, which subclasses replace with their own class.
LayoutParameter* LayoutParameter::createCloneInstance()
{
    return LayoutParameter::create();
}

void LayoutParameter::copyProperties(LayoutParameter* model)
{
    // Only the margin is copied; the clone already got its type key from its own constructor.
    m_margin = model->m_margin;
}

// --- LinearLayoutParameter ---------------------------------------------------------------------

LinearLayoutParameter::LinearLayoutParameter() : m_eLinearGravity(LINEAR_GRAVITY_NONE)
{
    // Set in the body because the base constructor has already stored LAYOUT_PARAMETER_NONE.
    m_eLayoutParameterType = LAYOUT_PARAMETER_LINEAR;
}

LinearLayoutParameter::~LinearLayoutParameter() = default;

LinearLayoutParameter* LinearLayoutParameter::create()
{
    return autoreleased(new LinearLayoutParameter());
}

void LinearLayoutParameter::setGravity(int gravity)
{
    m_eLinearGravity = gravity;
}

int LinearLayoutParameter::getGravity() const
{
    return m_eLinearGravity;
}

LayoutParameter* LinearLayoutParameter::createCloneInstance()
{
    return LinearLayoutParameter::create();
}

void LinearLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    // A model of another class passes on only its margin; the gravity keeps its current value.
    if (auto* linear = dynamic_cast<LinearLayoutParameter*>(model))
    {
        setGravity(linear->m_eLinearGravity);
    }
}

// --- RelativeLayoutParameter -------------------------------------------------------------------

RelativeLayoutParameter::RelativeLayoutParameter() : m_eRelativeAlign(RELATIVE_ALIGN_NONE), m_bPut(false)
{
    // Overwrites the base constructor's LAYOUT_PARAMETER_NONE with this class's key.
    m_eLayoutParameterType = LAYOUT_PARAMETER_RELATIVE;
}

RelativeLayoutParameter::~RelativeLayoutParameter() = default;

RelativeLayoutParameter* RelativeLayoutParameter::create()
{
    return autoreleased(new RelativeLayoutParameter());
}

void RelativeLayoutParameter::setAlign(int align)
{
    m_eRelativeAlign = align;
}

int RelativeLayoutParameter::getAlign() const
{
    return m_eRelativeAlign;
}

void RelativeLayoutParameter::setRelativeToWidgetName(const char* name)
{
    // Null becomes an empty string, so both getters always return a valid pointer.
    m_strRelativeWidgetName = name != nullptr ? name : "";
}

const char* RelativeLayoutParameter::getRelativeToWidgetName() const
{
    // The pointer stays valid until the name is set again or the parameter is destroyed.
    return m_strRelativeWidgetName.c_str();
}

void RelativeLayoutParameter::setRelativeName(const char* name)
{
    m_strRelativeLayoutName = name != nullptr ? name : "";
}

const char* RelativeLayoutParameter::getRelativeName() const
{
    return m_strRelativeLayoutName.c_str();
}

LayoutParameter* RelativeLayoutParameter::createCloneInstance()
{
    return RelativeLayoutParameter::create();
}

void RelativeLayoutParameter::copyProperties(LayoutParameter* model)
{
    LayoutParameter::copyProperties(model);
    // The put flag is not copied, so a clone starts unplaced for the current pass.
    if (auto* relative = dynamic_cast<RelativeLayoutParameter*>(model))
    {
        setAlign(relative->m_eRelativeAlign);
        setRelativeName(relative->m_strRelativeLayoutName.c_str());
        setRelativeToWidgetName(relative->m_strRelativeWidgetName.c_str());
    }
}

} // namespace ui
} // namespace kiln

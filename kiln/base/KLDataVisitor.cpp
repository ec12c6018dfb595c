/*
 * Gives every typed visit a fallback to visitObject and implements a printer that turns boxed
 * values and containers into indented text. Scalars append their value. Arrays, dictionaries and
 * sets append an opening tag on a new line at the current indent, then each member one level
 * deeper, then a closing tag. Each member is rendered by a separate printer started at the deeper
 * level, and its text is spliced in, so nested containers indent themselves without touching the
 * outer printer's string.
 */
#include "kiln/base/KLDataVisitor.h"

#include "kiln/base/KLArray.h"
#include "kiln/base/KLBool.h"
#include "kiln/base/KLCLocale.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLDouble.h"
#include "kiln/base/KLInteger.h"
#include "kiln/base/KLSet.h"
#include "kiln/base/KLString.h"

#include <cstdio>

namespace kiln
{

namespace
{

// The text of a member, rendered by a printer of its own at the members' indent.
std::string render(KLObject* p, int indentLevel)
{
    KLPrettyPrinter printer(indentLevel);
    p->acceptVisitor(printer);
    return printer.getResult();
}

} // namespace

// Unless a subclass overrides it, each typed visit goes to visitObject, so a visitor need only
// handle the kinds it cares about.
void KLDataVisitor::visit(const KLBool* p)
{
    visitObject(p);
}

void KLDataVisitor::visit(const KLInteger* p)
{
    visitObject(p);
}

void KLDataVisitor::visit(const KLDouble* p)
{
    visitObject(p);
}

void KLDataVisitor::visit(const KLString* p)
{
    visitObject(p);
}

void KLDataVisitor::visit(const KLArray* p)
{
    visitObject(p);
}

void KLDataVisitor::visit(const KLDictionary* p)
{
    visitObject(p);
}

void KLDataVisitor::visit(const KLSet* p)
{
    visitObject(p);
}

KLPrettyPrinter::KLPrettyPrinter(int indentLevel) : m_nIndentLevel(0)
{
    setIndentLevel(indentLevel);
}

void KLPrettyPrinter::clear()
{
    m_sResult.clear();
}

std::string KLPrettyPrinter::getResult()
{
    return m_sResult;
}

void KLPrettyPrinter::setIndentLevel(int indentLevel)
{
    m_nIndentLevel = indentLevel;
    // A level of zero or below gives an empty indent instead of a huge count from the size_t cast;
    // level 2 gives two tabs.
    m_sIndentStr.assign(indentLevel > 0 ? static_cast<size_t>(indentLevel) : 0, '\t');
}

void KLPrettyPrinter::visitObject(const KLObject* p)
{
    char buf[32];
    // Objects of a kind with no overload here are printed as their address.
    std::snprintf(buf, sizeof(buf), "%p", static_cast<const void*>(p));
    m_sResult += buf;
}

void KLPrettyPrinter::visit(const KLBool* p)
{
    m_sResult += p->getValue() ? "true" : "false";
}

void KLPrettyPrinter::visit(const KLInteger* p)
{
    char buf[16];
    std::snprintf(buf, sizeof(buf), "%d", p->getValue());
    m_sResult += buf;
}

void KLPrettyPrinter::visit(const KLDouble* p)
{
    // Holds the C locale for this call, so the decimal separator is always a point.
    KLCLocaleScope cLocale;
    // Large enough for any double in %lf (up to 309 integer digits).
    char buf[400];
    std::snprintf(buf, sizeof(buf), "%lf", p->getValue());
    m_sResult += buf;
}

void KLPrettyPrinter::visit(const KLString* p)
{
    m_sResult += p->getCString();
}

void KLPrettyPrinter::visit(const KLArray* p)
{
    m_sResult += "\n";
    m_sResult += m_sIndentStr;
    m_sResult += "<array>\n";

    // Raised for the members and lowered again after them, so the closing tag lines up with the
    // opening one.
    setIndentLevel(m_nIndentLevel + 1);
    KLObject* pObj = nullptr;
    unsigned int i = 0;
    // The walk stops at the first null slot, so members after a null slot are not printed.
    KLARRAY_FOREACH(p, pObj)
    {
        if (i > 0)
        {
            m_sResult += "\n";
        }
        char index[16];
        // Indices below 10 are padded to two digits, so 3 prints as "03: ", while 100 prints in
        // full.
        std::snprintf(index, sizeof(index), "%02u: ", i);
        m_sResult += m_sIndentStr;
        m_sResult += index;
        m_sResult += render(pObj, m_nIndentLevel);
        ++i;
    }
    setIndentLevel(m_nIndentLevel - 1);

    m_sResult += "\n";
    m_sResult += m_sIndentStr;
    m_sResult += "</array>";
}

void KLPrettyPrinter::visit(const KLDictionary* p)
{
    m_sResult += "\n";
    m_sResult += m_sIndentStr;
    m_sResult += "<dict>\n";

    setIndentLevel(m_nIndentLevel + 1);
    KLDictElement* pElement = nullptr;
    bool first = true;
    KLDICT_FOREACH(p, pElement)
    {
        if (!first)
        {
            m_sResult += "\n";
        }
        first = false;
        m_sResult += m_sIndentStr;
        // Only the string key is printed.
        m_sResult += pElement->getStrKey();
        m_sResult += ": ";
        m_sResult += render(pElement->getObject(), m_nIndentLevel);
    }
    setIndentLevel(m_nIndentLevel - 1);

    m_sResult += "\n";
    m_sResult += m_sIndentStr;
    m_sResult += "</dict>";
}

void KLPrettyPrinter::visit(const KLSet* p)
{
    m_sResult += "\n";
    m_sResult += m_sIndentStr;
    m_sResult += "<set>\n";

    setIndentLevel(m_nIndentLevel + 1);
    bool first = true;
    // Needed because begin and end are called on a non-const set.
    KLSet* pSet = const_cast<KLSet*>(p);
    for (KLSetIterator it = pSet->begin(); it != pSet->end(); ++it)
    {
        if (!first)
        {
            m_sResult += "\n";
        }
        first = false;
        m_sResult += m_sIndentStr;
        m_sResult += render(*it, m_nIndentLevel);
    }
    setIndentLevel(m_nIndentLevel - 1);

    m_sResult += "\n";
    m_sResult += m_sIndentStr;
    m_sResult += "</set>\n";
}

} // namespace kiln

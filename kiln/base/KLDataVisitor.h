#pragma once
// Double dispatch over the value classes: each value class's acceptVisitor calls its own
// overload; every other object reaches visitObject.

#include <string>

namespace kiln
{

class KLObject;
class KLBool;
class KLInteger;
class KLDouble;
class KLString;
class KLArray;
class KLDictionary;
class KLSet;

class KLDataVisitor
{
public:
    virtual ~KLDataVisitor() = default;

    virtual void visitObject(const KLObject* p) = 0;

    // Each overload falls back to visitObject.
    virtual void visit(const KLBool* p);
    virtual void visit(const KLInteger* p);
    virtual void visit(const KLDouble* p);
    virtual void visit(const KLString* p);
    virtual void visit(const KLArray* p);
    virtual void visit(const KLDictionary* p);
    virtual void visit(const KLSet* p);
};

// Renders a value tree as indented text, one tab per level.
class KLPrettyPrinter : public KLDataVisitor
{
public:
    explicit KLPrettyPrinter(int indentLevel = 0);

    void visitObject(const KLObject* p) override;
    void visit(const KLBool* p) override;
    void visit(const KLInteger* p) override;
    void visit(const KLDouble* p) override;
    void visit(const KLString* p) override;
    void visit(const KLArray* p) override;
    void visit(const KLDictionary* p) override;
    void visit(const KLSet* p) override;

    virtual void clear();
    virtual std::string getResult();

    void setIndentLevel(int indentLevel);

private:
    int m_nIndentLevel;
    std::string m_sIndentStr;
    std::string m_sResult;
};

} // namespace kiln

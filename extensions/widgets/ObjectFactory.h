#pragma once
// The process-wide registry that turns a class name, as UI and scene files store it, into a new
// object of that class.
//
// How a class registers: its source file defines one file-static entry,
//     static kiln::extension::ObjectFactory::TInfo s_type("Button", &Button::createInstance);
// next to `static KLObject* Button::createInstance()` (which returns `Button::create()`). The
// entry's constructor registers it while static initialisers run, before main; the first
// registration of a name wins. Libraries holding such classes are declared with REGISTERS in
// CMakeLists.txt (kiln_ui is), and the build links them whole into every program, so the linker
// keeps the object file of a class that no code names directly and its entry still registers.
// Add the class name to the table of tests/widgets/WidgetRegistrationTest.cpp and to the
// names that the widget_registration_check test in CMakeLists.txt asks for.

#include "kiln/base/KLObject.h"

#include <map>
#include <string>

namespace kiln
{
namespace extension
{

class ObjectFactory
{
public:
    // Makes a new object of the class, autoreleased where the class's create autoreleases.
    typedef KLObject* (*Instance)();

    struct TInfo
    {
        // An empty entry: no name, no creator.
        TInfo();
        // Stores both and registers a copy of itself with the shared factory at once. There is
        // no form without a creator: the first registration of a name wins, so an entry made
        // from a name alone would block the class's real one for good.
        TInfo(const std::string& type, Instance ins);
        TInfo(const TInfo& other);
        TInfo& operator=(const TInfo& other);
        ~TInfo();

        std::string _class;
        Instance _fun;
    };

    virtual ~ObjectFactory();

    // The single factory, made empty on the first call and never destroyed.
    static ObjectFactory* getInstance();

    // Inserts the entry under its class name unless the name is there already.
    void registerType(const TInfo& t);
    // A new object of the registered class; null for a name never registered, which leaves the
    // name free for a later registration.
    KLObject* createObject(const std::string& name);
    // As createObject, after rewriting a legacy widget name in the caller's string
    // ("Panel" → "Layout", "TextArea" → "Label", "TextButton" → "Button").
    KLObject* createWidget(std::string& name);

private:
    ObjectFactory();
    ObjectFactory(const ObjectFactory&) = delete;
    ObjectFactory& operator=(const ObjectFactory&) = delete;

    std::map<std::string, TInfo> _typeMap;
};

} // namespace extension
} // namespace kiln

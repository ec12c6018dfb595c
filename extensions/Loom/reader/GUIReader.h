#pragma once
// The entry point that turns a UI layout file into a tree of widgets. It reads and parses the
// file, picks the layout reader of the file's generation by its "version" and returns the root
// widget that reader builds. While a load runs it holds the folder of the file (every reader
// joins the image paths it reads to it); it keeps the design size of each file it loaded, and
// the two maps through which an application would give its own widget classes their JSON
// options. One shared instance; main thread only. A load may start inside another (a widget
// class or a reader class that builds its widget from its own layout file): the inner load
// gives the folder back to the outer one when it ends.

#include "kiln/base/KLGeometry.h"
#include "kiln/base/KLObject.h"

#include <rapidjson/document.h>

#include <map>
#include <string>

namespace kiln
{

class KLDictionary;

namespace ui
{
class Widget;
}

namespace extension
{

class LoomLoader;

// Reads the options of an application's own widget class: (class name, widget, the parsed
// "customProperty" document).
typedef void (KLObject::*SEL_ParseEvent)(const std::string& className, KLObject* widget,
                                         const rapidjson::Value& customProperties);

class GUIReader : public KLObject
{
public:
    // Created on the first call; lives until the process ends.
    static GUIReader* sharedReader();

    ~GUIReader() override;

    // The root widget of the JSON layout file (autoreleased), or null: a file that cannot be
    // read, is empty or starts with a zero byte (with the message "read json file[%s] error!"),
    // text that is not a JSON object, or a tree without a root widget that can be created.
    ui::Widget* widgetFromJsonFile(const char* fileName);
    // The root widget of a layout file in the binary export form (autoreleased), or null: a file
    // that cannot be read or is empty, a container the loader refuses, a root node that is no
    // object or array, a version below 250 (or none), or a tree without a root widget. No
    // message is printed.
    ui::Widget* widgetFromBinaryFile(const char* fileName);

    // The folder of the file utilities' full path for the name, up to and including its last
    // "/"; empty when there is none.
    static std::string folderOf(const char* fileName);

    // "a.b.c.d" as a * 1000 + b * 100 + c * 10 + d; 0 for a text shorter than 7 characters.
    int getVersionInteger(const char* version);
    // Keeps the size, as "{width,height}", under the file name.
    void storeFileDesignSize(const char* fileName, const KLSize& size);
    // The folder of the file being loaded (of the last outermost one afterwards), ending in
    // "/"; empty when its full path has no "/".
    const std::string& getFilePath() const { return m_strFilePath; }

    std::map<std::string, KLObject*> getParseObjectMap() const { return m_mapObject; }
    std::map<std::string, SEL_ParseEvent> getParseCallBackMap() const { return m_mapParseSelector; }

private:
    GUIReader();
    GUIReader(const GUIReader&) = delete;
    GUIReader& operator=(const GUIReader&) = delete;

    class LoadScope;

    void registerClasses();
    // Picks the layout reader by the root's "version" child and builds the tree.
    ui::Widget* widgetFromLoomRoot(LoomLoader* loader, const char* fileName);

    std::string m_strFilePath;
    // Loads under way: more than one while a load runs inside another.
    int m_nLoadDepth = 0;
    KLDictionary* m_pFileDesignSizes;
    std::map<std::string, KLObject*> m_mapObject;
    std::map<std::string, SEL_ParseEvent> m_mapParseSelector;
};

// An owned copy of a byte buffer.
class KLData : public KLObject
{
public:
    KLData(const void* bytes, unsigned long size);
    ~KLData() override;

    char* getBytes() const { return m_pBytes; }
    unsigned long getSize() const { return m_nSize; }

private:
    KLData(const KLData&) = delete;
    KLData& operator=(const KLData&) = delete;

    char* m_pBytes;
    unsigned long m_nSize;
};

} // namespace extension
} // namespace kiln

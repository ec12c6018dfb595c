/*
 * Loads a layout file, JSON or binary, into a widget tree through the shared reader. Each load
 * opens a LoadScope and sets m_strFilePath to the file's folder, so the property readers can join
 * image names to it. It then reads the bytes through the file utilities and builds the tree with
 * one of two layout readers. A version of 250 or more selects WidgetPropertiesReader0300, and
 * anything else selects WidgetPropertiesReader0250. The constructor registers every reader and
 * widget class with the object factory and retains the design-size dictionary, which the
 * destructor empties and releases.
 */
#include "extensions/Loom/reader/GUIReader.h"

#include "extensions/Loom/reader/ButtonReader.h"
#include "extensions/Loom/reader/CheckBoxReader.h"
#include "extensions/Loom/reader/ImageViewReader.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/Loom/reader/LabelAtlasReader.h"
#include "extensions/Loom/reader/LabelBMFontReader.h"
#include "extensions/Loom/reader/LabelReader.h"
#include "extensions/Loom/reader/LayoutReader.h"
#include "extensions/Loom/reader/ListViewReader.h"
#include "extensions/Loom/reader/LoadingBarReader.h"
#include "extensions/Loom/reader/LoomLoader.h"
#include "extensions/Loom/reader/PageViewReader.h"
#include "extensions/Loom/reader/ScrollViewReader.h"
#include "extensions/Loom/reader/SliderReader.h"
#include "extensions/Loom/reader/TextFieldReader.h"
#include "extensions/Loom/reader/WidgetPropertiesReader0250.h"
#include "extensions/Loom/reader/WidgetPropertiesReader0300.h"
#include "extensions/Loom/reader/WidgetReader.h"
#include "extensions/widgets/Button.h"
#include "extensions/widgets/CheckBox.h"
#include "extensions/widgets/ImageView.h"
#include "extensions/widgets/Label.h"
#include "extensions/widgets/LabelAtlas.h"
#include "extensions/widgets/LabelBMFont.h"
#include "extensions/widgets/Layout.h"
#include "extensions/widgets/ListView.h"
#include "extensions/widgets/LoadingBar.h"
#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/PageView.h"
#include "extensions/widgets/ScrollView.h"
#include "extensions/widgets/Slider.h"
#include "extensions/widgets/TextField.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLString.h"
#include "kiln/platform/KLFileUtils.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace kiln
{
namespace extension
{

namespace
{

// The first field of `rest` (the text before its first "."); `rest` becomes what follows that
// "." or, when there is none, loses its last character.
std::string cutField(std::string& rest)
{
    const std::string::size_type dot = rest.find('.');
    // With no dot left, the whole rest is the field and its last character is dropped: "12" yields
    // "12" and leaves "1".
    if (dot == std::string::npos)
    {
        std::string field = rest;
        if (!rest.empty())
        {
            rest.erase(rest.size() - 1);
        }
        return field;
    }
    std::string field = rest.substr(0, dot);
    rest.erase(0, dot + 1);
    return field;
}

} // namespace

// One load under way. A load that starts inside another restores the outer load's folder when
// it ends, however it ends, so the outer load's later images are still found beside its file.
class GUIReader::LoadScope
{
public:
    // Records the folder before the load replaces it, and whether another load was already
    // running.
    explicit LoadScope(GUIReader* reader)
        : m_pReader(reader), m_outerFolder(reader->m_strFilePath), m_bNested(reader->m_nLoadDepth > 0)
    {
        ++m_pReader->m_nLoadDepth;
    }
    ~LoadScope()
    {
        --m_pReader->m_nLoadDepth;
        // Only a nested load restores the folder. The outermost load leaves its own folder in
        // place, which getFilePath then reports.
        if (m_bNested)
        {
            m_pReader->m_strFilePath = m_outerFolder;
        }
    }
    // Copying is deleted because a copy would decrement the depth a second time.
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

private:
    GUIReader* m_pReader;
    std::string m_outerFolder;
    bool m_bNested;
};

GUIReader* GUIReader::sharedReader()
{
    static GUIReader* reader = new GUIReader();
    return reader;
}

GUIReader::GUIReader() : m_pFileDesignSizes(KLDictionary::create())
{
    // The retain keeps the dictionary for the reader's life; the destructor balances it with
    // release.
    m_pFileDesignSizes->retain();
    // Runs in the constructor, so the classes are registered before the first load asks the
    // factory for them.
    registerClasses();
}

GUIReader::~GUIReader()
{
    m_pFileDesignSizes->removeAllObjects();
    m_pFileDesignSizes->release();
}

void GUIReader::registerClasses()
{
    // The classes register themselves at start-up; registering again keeps the first entry,
    // so this only matters where a class's own registration did not run.
    const ObjectFactory::TInfo entries[] = {
        {"ButtonReader", &ButtonReader::createInstance},
        {"CheckBoxReader", &CheckBoxReader::createInstance},
        {"SliderReader", &SliderReader::createInstance},
        {"ImageViewReader", &ImageViewReader::createInstance},
        {"LoadingBarReader", &LoadingBarReader::createInstance},
        {"LabelAtlasReader", &LabelAtlasReader::createInstance},
        {"LabelReader", &LabelReader::createInstance},
        {"TextFieldReader", &TextFieldReader::createInstance},
        {"LabelBMFontReader", &LabelBMFontReader::createInstance},
        {"LayoutReader", &LayoutReader::createInstance},
        {"PageViewReader", &PageViewReader::createInstance},
        {"ScrollViewReader", &ScrollViewReader::createInstance},
        {"ListViewReader", &ListViewReader::createInstance},
        {"Button", &ui::Button::createInstance},
        {"CheckBox", &ui::CheckBox::createInstance},
        {"ImageView", &ui::ImageView::createInstance},
        {"Label", &ui::Label::createInstance},
        {"LabelAtlas", &ui::LabelAtlas::createInstance},
        {"LabelBMFont", &ui::LabelBMFont::createInstance},
        {"LoadingBar", &ui::LoadingBar::createInstance},
        {"Slider", &ui::Slider::createInstance},
        {"TextField", &ui::TextField::createInstance},
        {"Layout", &ui::Layout::createInstance},
        {"ListView", &ui::ListView::createInstance},
        {"PageView", &ui::PageView::createInstance},
        {"ScrollView", &ui::ScrollView::createInstance},
    };
    for (const ObjectFactory::TInfo& entry : entries)
    {
        ObjectFactory::getInstance()->registerType(entry);
    }
}

int GUIReader::getVersionInteger(const char* version)
{
    // A null version reads as empty text and therefore as 0.
    std::string rest = version != nullptr ? version : "";
    // Texts shorter than "a.b.c.d" with one-digit parts give 0, so "1.2.3" gives 0.
    if (rest.size() < 7)
    {
        return 0;
    }
    const std::string first = cutField(rest);
    const std::string second = cutField(rest);
    const std::string third = cutField(rest);
    const std::string fourth = rest.substr(0, rest.find('.'));
    // Unsigned arithmetic wraps where the signed sum would overflow; a part beyond int reads as
    // 0, as a part without a number does.
    const unsigned int sum = static_cast<unsigned int>(WidgetReader::valueToInt(first)) * 1000u +
                             static_cast<unsigned int>(WidgetReader::valueToInt(second)) * 100u +
                             static_cast<unsigned int>(WidgetReader::valueToInt(third)) * 10u +
                             static_cast<unsigned int>(WidgetReader::valueToInt(fourth));
    return static_cast<int>(sum);
}

void GUIReader::storeFileDesignSize(const char* fileName, const KLSize& size)
{
    if (m_pFileDesignSizes == nullptr)
    {
        return;
    }
    // Formatted with %f, so a 480 by 320 size is stored as "{480.000000,320.000000}".
    KLString* value = KLString::createWithFormat("{%f,%f}", size.width, size.height);
    m_pFileDesignSizes->setObject(value, std::string(fileName != nullptr ? fileName : ""));
}

ui::Widget* GUIReader::widgetFromJsonFile(const char* fileName)
{
    if (fileName == nullptr)
    {
        return nullptr;
    }
    // Opened before the folder changes, so the scope records the outer load's folder and restores
    // it on every return below.
    LoadScope scope(this);
    rapidjson::Document document;
    const std::string fullPath = KLFileUtils::sharedFileUtils()->fullPathForFilename(fileName);
    // Set before any widget is built, because the readers ask the shared reader for this folder
    // while the tree is created.
    m_strFilePath = folderOf(fileName);

    unsigned long size = 0;
    unsigned char* bytes = KLFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "r", &size);
    // A first byte of zero counts as an empty file. Every exit frees the buffer with delete[].
    if (bytes == nullptr || size == 0 || bytes[0] == 0)
    {
        std::printf("read json file[%s] error!\n", fileName);
        delete[] bytes;
        return nullptr;
    }
    std::string text;
    {
        // The text is copied through KLData before the raw buffer is freed. It need not end in a
        // zero byte, so the parser is given its length.
        KLData data(bytes, size);
        text.assign(data.getBytes(), data.getSize());
    }
    delete[] bytes;

    // Iterative parsing: the depth of a file's nesting must not decide the depth of our stack.
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    // A parse error, or a root that is not an object, gives null before any layout reader runs.
    if (document.HasParseError() || !document.IsObject())
    {
        return nullptr;
    }
    const char* version = JsonValueHelper::sharedHelper()->getStringValue(document, "version", nullptr);
    std::unique_ptr<WidgetPropertiesReader> reader;
    // A missing "version" key or a version under 250 selects the older reader.
    if (version != nullptr && getVersionInteger(version) >= 250)
    {
        reader.reset(new WidgetPropertiesReader0300());
    }
    else
    {
        reader.reset(new WidgetPropertiesReader0250());
    }
    // The unique_ptr frees the layout reader on return; only the widget it built is handed back.
    return reader->createWidget(document, m_strFilePath.c_str(), fileName);
}

std::string GUIReader::folderOf(const char* fileName)
{
    // A null name is looked up as an empty name.
    const std::string fullPath =
        KLFileUtils::sharedFileUtils()->fullPathForFilename(fileName != nullptr ? fileName : "");
    const std::string::size_type slash = fullPath.rfind('/');
    // A name that resolves to "/res/ui/main.json" gives "/res/ui/"; a path with no "/" gives an
    // empty folder.
    return slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1);
}

ui::Widget* GUIReader::widgetFromBinaryFile(const char* fileName)
{
    if (fileName == nullptr)
    {
        return nullptr;
    }
    LoadScope scope(this);
    // Here the folder is set before the file is read; it is in place before any widget is created
    // on either path.
    m_strFilePath = folderOf(fileName);
    const std::string fullPath = KLFileUtils::sharedFileUtils()->fullPathForFilename(fileName);
    unsigned long size = 0;
    unsigned char* bytes = KLFileUtils::sharedFileUtils()->getFileData(fullPath.c_str(), "rb", &size);
    ui::Widget* widget = nullptr;
    // An unreadable or empty file skips the loader and returns null. The buffer, possibly null, is
    // still deleted.
    if (bytes != nullptr && size > 0)
    {
        // Every node and text the readers see points into the buffer: it outlives the loader.
        LoomLoader loader;
        // If the loader refuses the buffer, widget stays null.
        if (loader.LoadFromBuffer(reinterpret_cast<char*>(bytes), size))
        {
            widget = widgetFromLoomRoot(&loader, fileName);
        }
    }
    delete[] bytes;
    return widget;
}

ui::Widget* GUIReader::widgetFromLoomRoot(LoomLoader* loader, const char* fileName)
{
    LoomNode* root = loader->GetRootLoomNode();
    const int kind = root->GetType(loader);
    // Only root kinds 3 and 4 are read; any other kind gives null.
    if (kind != 3 && kind != 4)
    {
        return nullptr;
    }
    const char* version = "";
    // Only direct children are searched, and the first "version" found is used. Without one the
    // version stays "", which reads as 0 and selects WidgetPropertiesReader0250.
    for (int i = 0; i < root->GetChildCount(); ++i)
    {
        // The children sit in one array, so the i-th child is the array's start plus i.
        LoomNode* child = root->GetChildArray(loader) + i;
        if (std::strcmp(child->GetName(loader), "version") == 0)
        {
            version = child->GetValue(loader);
            break;
        }
    }
    std::unique_ptr<WidgetPropertiesReader> reader;
    if (getVersionInteger(version) < 250)
    {
        reader.reset(new WidgetPropertiesReader0250());
    }
    else
    {
        reader.reset(new WidgetPropertiesReader0300());
    }
    return reader->createWidgetFromBinary(loader, root, fileName);
}

KLData::KLData(const void* bytes, unsigned long size) : m_pBytes(new char[size]), m_nSize(size)
{
    // Copies size bytes into its own array; a size of 0 gives an empty array and copies nothing.
    std::memcpy(m_pBytes, bytes, size);
}

KLData::~KLData()
{
    // Frees only its own copy; the buffer it was built from stays with the caller.
    delete[] m_pBytes;
}

} // namespace extension
} // namespace kiln

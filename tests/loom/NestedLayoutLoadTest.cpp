// Layout files loaded while another one loads: a widget class that builds itself from its own
// layout file (a shop cell kept in another folder), made through the object factory in the
// middle of the shop's load, and a registered reader class that loads that file for its widget.
// The shop's later images are still found in the shop's folder, in both forms of the files.
#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/Loom/reader/LayoutReader.h"
#include "extensions/widgets/ImageView.h"
#include "extensions/widgets/Layout.h"
#include "extensions/widgets/ObjectFactory.h"
#include "tests/common/LoomTestWriter.h"
#include "tests/loom/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

using namespace kiln;
using namespace kiln::test;
using kiln::extension::GUIReader;

namespace
{

namespace fs = std::filesystem;

enum class Form
{
    Json,
    Binary,
};

ui::Widget* loadLayout(const std::string& path, Form form)
{
    GUIReader* reader = GUIReader::sharedReader();
    return form == Form::Json ? reader->widgetFromJsonFile(path.c_str()) : reader->widgetFromBinaryFile(path.c_str());
}

// The cell's own file, set by each test before the shop loads.
struct CellFile
{
    std::string path;
    Form form = Form::Json;
};

CellFile& cellFile()
{
    static CellFile file;
    return file;
}

void addCellTo(ui::Widget* widget)
{
    if (ui::Widget* cell = loadLayout(cellFile().path, cellFile().form))
    {
        widget->addChild(cell);
    }
}

// A widget class that builds itself from its own layout file.
class ShopCell : public ui::Layout
{
public:
    static KLObject* createInstance()
    {
        auto* cell = new ShopCell();
        if (!cell->init())
        {
            delete cell;
            return nullptr;
        }
        cell->autorelease();
        return cell;
    }

    bool init() override
    {
        if (!Layout::init())
        {
            return false;
        }
        addCellTo(this);
        return true;
    }
};

// A reader class that gives its widget the cell's layout file after the usual layout options.
class ShopSlotReader : public extension::LayoutReader
{
public:
    static KLObject* createInstance()
    {
        static ShopSlotReader* reader = new ShopSlotReader();
        return reader;
    }

    void setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options) override
    {
        LayoutReader::setPropertiesFromJson(widget, options);
        addCellTo(widget);
    }
    void setPropertiesFromBinary(ui::Widget* widget, extension::LoomLoader* loader,
                                 extension::LoomNode* options) override
    {
        LayoutReader::setPropertiesFromBinary(widget, loader, options);
        addCellTo(widget);
    }
};

const extension::ObjectFactory::TInfo s_shopCellType("LoomTestShopCell", &ShopCell::createInstance);
const extension::ObjectFactory::TInfo s_shopSlotType("LoomTestShopSlot", &ui::Layout::createInstance);
const extension::ObjectFactory::TInfo s_shopSlotReaderType("LoomTestShopSlotReader", &ShopSlotReader::createInstance);

// A layout whose root holds, in order, `children` (JSON objects).
std::string layoutText(const char* rootName, const std::string& children)
{
    return std::string(R"({"version": "1.2.0.0", "designWidth": 480, "designHeight": 320,
        "widgetTree": {"classname": "Layout", "options": {"name": ")") +
           rootName + R"(", "width": 480, "height": 320}, "children": [)" + children + "]}}";
}

std::string imageEntry(const char* name, const char* path)
{
    return std::string(R"({"classname": "ImageView", "options": {"name": ")") + name +
           R"(", "ignoreSize": true, "fileNameData": {"resourceType": 0, "path": ")" + path + R"("}}})";
}

struct NestedCase
{
    const char* name;
    Form form;
    const char* cellClass; // the class name the shop's file gives its cell
};

void PrintTo(const NestedCase& c, std::ostream* os)
{
    *os << c.name;
}

// <temp>/screens/shop.* beside later.png, and <temp>/shop/cells/cell.* beside cell.png; both
// images are the 4 x 4 fixture.
class NestedLayoutLoadTest : public LayoutFileTest, public testing::WithParamInterface<NestedCase>
{
protected:
    void SetUp() override
    {
        LayoutFileTest::SetUp();
        if (HasFatalFailure())
        {
            return;
        }
        std::string pattern = testing::TempDir() + "orlune-nested-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        base = pattern;
        fs::create_directories(base / "screens");
        fs::create_directories(base / "shop" / "cells");
        const fs::path image = fs::path(ORLUNE_FIXTURES) / "images" / "rgba4x4.png";
        fs::copy_file(image, base / "screens" / "later.png");
        fs::copy_file(image, base / "shop" / "cells" / "cell.png");
    }

    void TearDown() override
    {
        cellFile() = CellFile();
        if (!base.empty())
        {
            fs::remove_all(base);
        }
        LayoutFileTest::TearDown();
    }

    std::string write(const fs::path& path, const std::string& json, Form form)
    {
        std::vector<char> bytes(json.begin(), json.end());
        if (form == Form::Binary)
        {
            std::string error;
            EXPECT_TRUE(LoomTestWriter::forLayouts().write(json, LoomTestWriter::Body::Stored, &bytes, &error))
                << error;
        }
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    fs::path base;
};

} // namespace

TEST_P(NestedLayoutLoadTest, NestedLoadLeavesTheOuterFolderAsItWas)
{
    const Form form = GetParam().form;
    const char* extension = form == Form::Json ? ".json" : ".csb";
    cellFile().form = form;
    cellFile().path = write(base / "shop" / "cells" / (std::string("cell") + extension),
                            layoutText("cell", imageEntry("cell_icon", "cell.png")), form);
    const std::string shop =
        write(base / "screens" / (std::string("shop") + extension),
              layoutText("shop", std::string(R"({"classname": ")") + GetParam().cellClass +
                                     R"(", "options": {"name": "slot", "width": 40, "height": 40}},)" +
                                     imageEntry("later", "later.png")),
              form);

    ui::Widget* root = loadLayout(shop, form);
    ASSERT_NE(root, nullptr);
    ui::Widget* slot = find<ui::Widget>(root, "slot");
    ASSERT_NE(slot, nullptr);
    // The cell found its image in its own folder, and the shop's image after it in the shop's.
    auto* icon = find<ui::ImageView>(slot, "cell_icon");
    ASSERT_NE(icon, nullptr);
    expectSize(icon->getSize(), 4.0f, 4.0f);
    auto* later = find<ui::ImageView>(root, "later");
    ASSERT_NE(later, nullptr);
    expectSize(later->getSize(), 4.0f, 4.0f);
    // The outermost load keeps its folder afterwards, as every load on its own does.
    EXPECT_EQ(GUIReader::sharedReader()->getFilePath(), (base / "screens").string() + "/");
}

INSTANTIATE_TEST_SUITE_P(Loads, NestedLayoutLoadTest,
                         testing::Values(NestedCase{"JsonWidgetClass", Form::Json, "LoomTestShopCell"},
                                         NestedCase{"BinaryWidgetClass", Form::Binary, "LoomTestShopCell"},
                                         NestedCase{"JsonReaderClass", Form::Json, "LoomTestShopSlot"},
                                         NestedCase{"BinaryReaderClass", Form::Binary, "LoomTestShopSlot"}),
                         [](const testing::TestParamInfo<NestedCase>& info) { return std::string(info.param.name); });

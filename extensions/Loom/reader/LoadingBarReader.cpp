#include "extensions/Loom/reader/LoadingBarReader.h"

#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/widgets/LoadingBar.h"
#include "extensions/widgets/ObjectFactory.h"

namespace kiln
{
namespace extension
{

namespace
{
ObjectFactory::TInfo s_type("LoadingBarReader", &LoadingBarReader::createInstance);
}

KLObject* LoadingBarReader::createInstance()
{
    return getInstance();
}

LoadingBarReader* LoadingBarReader::getInstance()
{
    static LoadingBarReader* instance = new LoadingBarReader();
    return instance;
}

void LoadingBarReader::setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropertiesFromJson(widget, options);
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    const std::string folder = GUIReader::sharedReader()->getFilePath();
    auto* bar = static_cast<ui::LoadingBar*>(widget);
    int type = 0;
    const std::string name = imageName(options, "textureData", folder, &type);
    if (!name.empty())
    {
        bar->loadTexture(name.c_str(), static_cast<ui::TextureResType>(type));
    }
    const bool scale9 = json->getBoolValue(options, "scale9Enable");
    bar->setScale9Enabled(scale9);
    if (scale9)
    {
        bar->setCapInsets(KLRect(json->getFloatValue(options, "capInsetsX"), json->getFloatValue(options, "capInsetsY"),
                                 json->getFloatValue(options, "capInsetsWidth", 1.0f),
                                 json->getFloatValue(options, "capInsetsHeight", 1.0f)));
        bar->setSize(KLSize(json->getFloatValue(options, "width"), json->getFloatValue(options, "height")));
    }
    bar->setDirection(json->getIntValue(options, "direction"));
    bar->setPercent(json->getIntValue(options, "percent", 100));
    setColorPropertiesFromJson(widget, options);
}

void LoadingBarReader::setPropertiesFromBinary(ui::Widget*, LoomLoader*, LoomNode*) {}

} // namespace extension
} // namespace kiln

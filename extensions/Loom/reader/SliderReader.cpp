#include "extensions/Loom/reader/SliderReader.h"

#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/Slider.h"

namespace kiln
{
namespace extension
{

namespace
{
ObjectFactory::TInfo s_type("SliderReader", &SliderReader::createInstance);
}

KLObject* SliderReader::createInstance()
{
    return getInstance();
}

SliderReader* SliderReader::getInstance()
{
    static SliderReader* instance = new SliderReader();
    return instance;
}

void SliderReader::setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropertiesFromJson(widget, options);
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    const std::string folder = GUIReader::sharedReader()->getFilePath();
    auto* slider = static_cast<ui::Slider*>(widget);
    const bool scale9 = json->getBoolValue(options, "scale9Enable");
    slider->setScale9Enabled(scale9);
    int type = 0;
    std::string name = imageName(options, "barFileNameData", folder, &type);
    if (!name.empty())
    {
        slider->loadBarTexture(name.c_str(), static_cast<ui::TextureResType>(type));
    }
    if (scale9)
    {
        slider->setSize(KLSize(json->getFloatValue(options, "length", 290.0f), slider->getContentSize().height));
    }
    name = imageName(options, "ballNormalData", folder, &type);
    if (!name.empty())
    {
        slider->loadSlidBallTextureNormal(name.c_str(), static_cast<ui::TextureResType>(type));
    }
    name = imageName(options, "ballPressedData", folder, &type);
    if (!name.empty())
    {
        slider->loadSlidBallTexturePressed(name.c_str(), static_cast<ui::TextureResType>(type));
    }
    name = imageName(options, "ballDisabledData", folder, &type);
    if (!name.empty())
    {
        slider->loadSlidBallTextureDisabled(name.c_str(), static_cast<ui::TextureResType>(type));
    }
    slider->setPercent(json->getIntValue(options, "percent", 0));
    name = imageName(options, "progressBarData", folder, &type);
    if (!name.empty())
    {
        slider->loadProgressBarTexture(name.c_str(), static_cast<ui::TextureResType>(type));
    }
    setColorPropertiesFromJson(widget, options);
}

void SliderReader::setPropertiesFromBinary(ui::Widget*, LoomLoader*, LoomNode*) {}

} // namespace extension
} // namespace kiln

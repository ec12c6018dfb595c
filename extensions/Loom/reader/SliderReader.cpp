/*
 * Loads a slider's bar, ball and progress textures, its nine-slice mode, length and percent. The
 * JSON path runs the base widget reader and then this class's keys in a fixed order, with the ball
 * and progress part in setBallAndProgressFromJson. The binary path walks the option node once,
 * loads each texture as its key appears, and applies percent and length after the walk. Common
 * widget keys are handled there between beginBinaryProperties and endBinaryProperties.
 */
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
// Registers createInstance with the object factory under "SliderReader" during static
// initialisation.
ObjectFactory::TInfo s_type("SliderReader", &SliderReader::createInstance);
}

KLObject* SliderReader::createInstance()
{
    return getInstance();
}

SliderReader* SliderReader::getInstance()
{
    // Built on the first call and reused for the rest of the run.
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
    // Set before the bar texture loads, so the mode is already chosen when it does.
    slider->setScale9Enabled(scale9);
    int type = 0;
    std::string name = imageName(options, "barFileNameData", folder, &type);
    if (!name.empty())
    {
        slider->loadBarTexture(name.c_str(), static_cast<ui::TextureResType>(type));
    }
    if (scale9)
    {
        // The length is applied only in nine-slice mode; it defaults to 290, and the height stays
        // at the slider's current content height.
        slider->setSize(KLSize(json->getFloatValue(options, "length", 290.0f), slider->getContentSize().height));
    }
    setBallAndProgressFromJson(slider, options, folder);
    setColorPropertiesFromJson(widget, options);
}

void SliderReader::setBallAndProgressFromJson(ui::Slider* slider, const rapidjson::Value& options,
                                              const std::string& folder)
{
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    // Each imageName call gets type's address, and the loader call that follows uses it as the
    // resource type for that same name.
    int type = 0;
    std::string name = imageName(options, "ballNormalData", folder, &type);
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
    // Percent defaults to 0 and is set before the progress texture loads.
    slider->setPercent(json->getIntValue(options, "percent", 0));
    name = imageName(options, "progressBarData", folder, &type);
    if (!name.empty())
    {
        slider->loadProgressBarTexture(name.c_str(), static_cast<ui::TextureResType>(type));
    }
}

void SliderReader::setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options)
{
    auto* slider = static_cast<ui::Slider*>(widget);
    beginBinaryProperties(widget);
    // Both stay 0 when their key is absent and are applied after the walk.
    float length = 0.0f;
    int percent = 0;
    using Loader = void (ui::Slider::*)(const char*, ui::TextureResType);
    // Pairs each texture key with the member function that loads it, so one loop handles all five
    // keys.
    const struct
    {
        const char* key;
        Loader load;
    } textures[] = {
        {"barFileNameData", &ui::Slider::loadBarTexture},
        {"ballNormalData", &ui::Slider::loadSlidBallTextureNormal},
        {"ballPressedData", &ui::Slider::loadSlidBallTexturePressed},
        {"ballDisabledData", &ui::Slider::loadSlidBallTextureDisabled},
        {"progressBarData", &ui::Slider::loadProgressBarTexture},
    };
    forEachBinaryOption(loader, options,
                        [&](LoomNode* child, const std::string& key, const std::string& value)
                        {
                            // Common keys are used up here and go no further.
                            if (setCommonPropertyFromBinary(widget, loader, child, key, value))
                                return;
                            if (key == "scale9Enable")
                                slider->setScale9Enabled(valueToBool(value));
                            else if (key == "percent")
                                percent = valueToInt(value);
                            else if (key == "length")
                                length = valueToFloat(value);
                            // Runs for every key that is not common, including the three handled
                            // above; the table's keys are distinct, so at most one entry loads.
                            for (const auto& texture : textures)
                            {
                                if (key == texture.key)
                                {
                                    int type = 0;
                                    const std::string name = imageNameFromBinary(loader, child, &type);
                                    if (!name.empty())
                                    {
                                        (slider->*texture.load)(name.c_str(), static_cast<ui::TextureResType>(type));
                                    }
                                }
                            }
                        });
    // Percent and size are applied after this, so a "scale9Enable" anywhere in the node decides
    // whether length applies; for example, a length of 300 with nine-slice off leaves the size
    // unchanged.
    endBinaryProperties(widget);
    slider->setPercent(percent);
    if (slider->isScale9Enabled())
    {
        slider->setSize(KLSize(length, slider->getContentSize().height));
    }
}

} // namespace extension
} // namespace kiln

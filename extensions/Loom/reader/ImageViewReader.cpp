#include "extensions/Loom/reader/ImageViewReader.h"

#include "extensions/Loom/reader/GUIReader.h"
#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/widgets/ImageView.h"
#include "extensions/widgets/ObjectFactory.h"

namespace kiln
{
namespace extension
{

namespace
{
ObjectFactory::TInfo s_type("ImageViewReader", &ImageViewReader::createInstance);
}

KLObject* ImageViewReader::createInstance()
{
    return getInstance();
}

ImageViewReader* ImageViewReader::getInstance()
{
    static ImageViewReader* instance = new ImageViewReader();
    return instance;
}

void ImageViewReader::setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    WidgetReader::setPropertiesFromJson(widget, options);
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    const std::string folder = GUIReader::sharedReader()->getFilePath();
    auto* imageView = static_cast<ui::ImageView*>(widget);

    // The image comes before nine-slice mode: switching it on reloads the same image.
    int type = 0;
    const std::string name = imageName(options, "fileNameData", folder, &type);
    if (!name.empty())
    {
        imageView->loadTexture(name.c_str(), static_cast<ui::TextureResType>(type));
    }
    const bool scale9 = json->getBoolValue(options, "scale9Enable");
    imageView->setScale9Enabled(scale9);
    if (scale9)
    {
        imageView->setSize(KLSize(json->getFloatValue(options, "scale9Width", 80.0f),
                                  json->getFloatValue(options, "scale9Height", 80.0f)));
        imageView->setCapInsets(KLRect(json->getFloatValue(options, "capInsetsX"),
                                       json->getFloatValue(options, "capInsetsY"),
                                       json->getFloatValue(options, "capInsetsWidth", 1.0f),
                                       json->getFloatValue(options, "capInsetsHeight", 1.0f)));
    }
    setColorPropertiesFromJson(widget, options);
}

void ImageViewReader::setPropertiesFromBinary(ui::Widget*, LoomLoader*, LoomNode*) {}

} // namespace extension
} // namespace kiln

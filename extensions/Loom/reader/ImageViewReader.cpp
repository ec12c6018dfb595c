/*
 * Applies an image view's image, nine-slice mode, size and cap insets from either form of layout
 * file. The JSON path reads fixed keys in a fixed order, putting the image before the nine-slice
 * mode. The binary path runs the base reader over the node, then walks the children in file order.
 * During the walk it gathers the cap insets, applying them once at the end and only if nine-slice
 * mode is then on. Image names are joined to the folder of the load that the shared GUIReader is
 * running.
 */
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
    // The mode is set whether it is on or off; the size and insets are read only when it is on.
    const bool scale9 = json->getBoolValue(options, "scale9Enable");
    imageView->setScale9Enabled(scale9);
    if (scale9)
    {
        // Missing keys fall back to 80 for each side of the size and to 1 for the insets' width
        // and height. With none of these keys, an 80 by 80 view gets insets 1 wide and 1 high.
        imageView->setSize(KLSize(json->getFloatValue(options, "scale9Width", 80.0f),
                                  json->getFloatValue(options, "scale9Height", 80.0f)));
        imageView->setCapInsets(KLRect(json->getFloatValue(options, "capInsetsX"),
                                       json->getFloatValue(options, "capInsetsY"),
                                       json->getFloatValue(options, "capInsetsWidth", 1.0f),
                                       json->getFloatValue(options, "capInsetsHeight", 1.0f)));
    }
    // Colour options are applied last, after the image and size are in place.
    setColorPropertiesFromJson(widget, options);
}

void ImageViewReader::setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options)
{
    WidgetReader::setPropertiesFromBinary(widget, loader, options);
    auto* imageView = static_cast<ui::ImageView*>(widget);
    beginBinaryProperties(widget);
    // Starts as a default KLRect and gathers whichever inset keys the walk meets; any inset key
    // the file lacks keeps its default.
    KLRect capInsets;
    forEachBinaryOption(loader, options,
                        [&](LoomNode* child, const std::string& key, const std::string& value)
                        {
                            // Common keys are tried first, then inset keys, then this view's own
                            // keys. A handler returning true claims the key.
                            if (setCommonPropertyFromBinary(widget, loader, child, key, value))
                                return;
                            if (readCapInsetFromBinary(key, value, &capInsets))
                                return;
                            if (key == "scale9Enable")
                            {
                                // Applied at once, so an image key later in the file meets the
                                // mode set here.
                                imageView->setScale9Enabled(valueToBool(value));
                            }
                            else if (key == "fileNameData")
                            {
                                int type = 0;
                                const std::string name = imageNameFromBinary(loader, child, &type);
                                if (!name.empty())
                                {
                                    imageView->loadTexture(name.c_str(), static_cast<ui::TextureResType>(type));
                                }
                            }
                            else if (key == "scale9Width")
                                imageView->setSize(KLSize(valueToFloat(value), imageView->getSize().height));
                            else if (key == "scale9Height")
                                imageView->setSize(KLSize(imageView->getSize().width, valueToFloat(value)));
                        });
    // The insets are applied after the walk, so their keys and scale9Enable may appear in any
    // order. They are dropped when the final mode is off.
    if (imageView->isScale9Enabled())
    {
        imageView->setCapInsets(capInsets);
    }
    endBinaryProperties(widget);
}

} // namespace extension
} // namespace kiln

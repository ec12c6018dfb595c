/*
 * Reads a text field's options onto a ui::TextField, either from a JSON options object or from a
 * node of the binary form. The JSON path applies the common widget options through the base reader
 * first, then fills each field setting, using a default when its key is absent, and applies the
 * colour options last. The binary path walks the option children between beginBinaryProperties and
 * endBinaryProperties. Each key is offered to the common handler before the field cases see it.
 * One shared reader instance serves every field and keeps no per-field state between calls.
 */
#include "extensions/Loom/reader/TextFieldReader.h"

#include "extensions/Loom/reader/JsonValueHelper.h"
#include "extensions/widgets/ObjectFactory.h"
#include "extensions/widgets/TextField.h"

namespace kiln
{
namespace extension
{

namespace
{
// Registered during static initialization, so the object factory can make a "TextFieldReader" by
// name; what it gets back is the shared instance, not a fresh object.
ObjectFactory::TInfo s_type("TextFieldReader", &TextFieldReader::createInstance);

// "微软雅黑": the font name the editor writes by default, handed to the field as a name.
const char* const kDefaultFontName = "\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91";
} // namespace

KLObject* TextFieldReader::createInstance()
{
    // Every factory request returns the same object.
    return getInstance();
}

TextFieldReader* TextFieldReader::getInstance()
{
    // Built once on first use and never deleted. The protected constructor is reachable here
    // because this is a member.
    static TextFieldReader* instance = new TextFieldReader();
    return instance;
}

void TextFieldReader::setPropertiesFromJson(ui::Widget* widget, const rapidjson::Value& options)
{
    // Runs before the field setters, so the common options are already in place when the
    // field-specific ones apply.
    WidgetReader::setPropertiesFromJson(widget, options);
    JsonValueHelper* json = JsonValueHelper::sharedHelper();
    // The static_cast relies on the caller passing a TextField; nothing is checked here.
    auto* field = static_cast<ui::TextField*>(widget);
    field->setPlaceHolder(json->getStringValue(options, "placeHolder", "inputs words here"));
    field->setText(json->getStringValue(options, "text", "Text Field"));
    field->setFontSize(json->getIntValue(options, "fontSize", 20));
    field->setFontName(json->getStringValue(options, "fontName", kDefaultFontName));
    // Applied only when both dimensions are present; a lone width or height is ignored.
    if (json->hasKey(options, "touchSizeWidth") && json->hasKey(options, "touchSizeHeight"))
    {
        field->setTouchSize(
            KLSize(json->getFloatValue(options, "touchSizeWidth"), json->getFloatValue(options, "touchSizeHeight")));
    }
    // The flag is set either way, but the length is read only when it is on. A stored maxLength is
    // therefore ignored while the flag is off, and the limit becomes 10 when the flag is on and
    // the key is absent.
    const bool maxLengthEnabled = json->getBoolValue(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLengthEnabled);
    if (maxLengthEnabled)
    {
        field->setMaxLength(json->getIntValue(options, "maxLength", 10));
    }
    // Same pattern as the length limit: the style text is read only in password mode, and falls
    // back to "*".
    const bool passwordEnabled = json->getBoolValue(options, "passwordEnable");
    field->setPasswordEnabled(passwordEnabled);
    if (passwordEnabled)
    {
        field->setPasswordStyleText(json->getStringValue(options, "passwordStyleText", "*"));
    }
    // Needs both keys, like the touch size.
    if (json->hasKey(options, "areaWidth") && json->hasKey(options, "areaHeight"))
    {
        field->setTextAreaSize(
            KLSize(json->getFloatValue(options, "areaWidth"), json->getFloatValue(options, "areaHeight")));
    }
    // Alignments are passed on as raw ints, without a range check.
    if (json->hasKey(options, "hAlignment"))
    {
        field->setTextHorizontalAlignment(json->getIntValue(options, "hAlignment"));
    }
    if (json->hasKey(options, "vAlignment"))
    {
        field->setTextVerticalAlignment(json->getIntValue(options, "vAlignment"));
    }
    setColorPropertiesFromJson(widget, options);
}

void TextFieldReader::setPropertiesFromBinary(ui::Widget* widget, LoomLoader* loader, LoomNode* options)
{
    auto* field = static_cast<ui::TextField*>(widget);
    // Paired with endBinaryProperties below; every option is applied between the two calls.
    beginBinaryProperties(widget);
    forEachBinaryOption(loader, options,
                        [&](LoomNode* child, const std::string& key, const std::string& value)
                        {
                            // Keys the common handler accepts stop here. Keys that match none of
                            // the cases below are dropped without effect.
                            if (setCommonPropertyFromBinary(widget, loader, child, key, value))
                                return;
                            // Unlike the JSON path, the touch size arrives one axis at a time:
                            // each key keeps the other axis from the current touch size, so the
                            // two may come in either order. maxLength is applied whether or not
                            // the enable flag is on, and file order decides which setter runs
                            // last.
                            if (key == "placeHolder")
                                field->setPlaceHolder(value);
                            else if (key == "text")
                                field->setText(value);
                            else if (key == "fontSize")
                                field->setFontSize(valueToInt(value));
                            else if (key == "fontName")
                                field->setFontName(value);
                            else if (key == "touchSizeWidth")
                                field->setTouchSize(KLSize(valueToFloat(value), field->getTouchSize().height));
                            else if (key == "touchSizeHeight")
                                field->setTouchSize(KLSize(field->getTouchSize().width, valueToFloat(value)));
                            else if (key == "maxLengthEnable")
                                field->setMaxLengthEnabled(valueToBool(value));
                            else if (key == "maxLength")
                                field->setMaxLength(valueToInt(value));
                            else if (key == "passwordEnable")
                                field->setPasswordEnabled(valueToBool(value));
                            else if (key == "passwordStyleText")
                                field->setPasswordStyleText(value.c_str());
                        });
    // Closes the bracket opened before the walk.
    endBinaryProperties(widget);
}

} // namespace extension
} // namespace kiln

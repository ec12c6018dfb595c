/*
 * Runs the placeholder sharing service. Registration, per-target configurations, the next result
 * to give and the anchor-view state live in one shared ShareState. Showing a menu turns the game's
 * dictionary into a ShareContent, writes it as one JSON line, marks the anchor shown and posts a
 * result for the next drain. iosShareResultHandler builds the answer dictionaries, calls the
 * game's callback and hides the anchor again. ShareStandIn reads and sets the same state for
 * tests.
 */
#include "proj.linux/ShareIOS.h"

#include "kiln/base/KLArray.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLInteger.h"
#include "kiln/base/KLString.h"
#include "kiln/platform/KLFileUtils.h"
#include "proj.linux/PlatformServices.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <memory>
#include <regex>

using kiln::KLArray;
using kiln::KLDictionary;
using kiln::KLInteger;
using kiln::KLObject;
using kiln::KLString;

namespace
{

// Everything the service would remember between calls.
struct ShareState
{
    bool registered = false;
    // Null for a target configured with a nil dictionary.
    std::map<int, std::unique_ptr<std::map<std::string, std::string>>> configurations;
    // The result given by the next share menus; it stays until setNextResult changes it, and 1
    // means success.
    int nextState = 1;
    bool nextHasError = false;
    int nextErrorCode = 0;
    std::string nextErrorMessage;
    // The 1 x 1 view the menu's popover points at: made at the first menu, then reused.
    bool anchorMade = false;
    // Counts views created; because anchorMade is set by the first menu, it never goes above 1.
    int anchorViewsMade = 0;
    bool anchorShown = false;
    kiln::KLPoint anchor;
    // The answer iosShareHandleOpenURL gives, false until a test sets it.
    bool handlesURLs = false;
};

ShareState& state()
{
    // Created on first use and never freed.
    static ShareState* shared = new ShareState();
    return *shared;
}

const KLString* stringValue(KLDictionary* dictionary, const char* key)
{
    // Null when the value is not a KLString, and null as well when objectForKey yields null, since
    // dynamic_cast of a null pointer is null.
    return dynamic_cast<const KLString*>(dictionary->objectForKey(key));
}

// Leaves `out` unchanged when the key is absent or not a string, so the field keeps its default.
bool readString(KLDictionary* dictionary, const char* key, std::string& out)
{
    const KLString* value = stringValue(dictionary, key);
    if (value != nullptr)
    {
        out = value->getCString();
    }
    return value != nullptr;
}

// Types 22 and 38 get scene 0, types 23 and 39 get scene 1, and type 37 gets scene 2; any other
// type gets no "scene" key. Because it is written after the caller's keys, this value replaces a
// "scene" the caller supplied.
void addScene(int platformType, std::map<std::string, std::string>& configuration)
{
    int scene = -1;
    if (platformType == 22 || platformType == 38)
    {
        scene = 0;
    }
    else if (platformType == 23 || platformType == 39)
    {
        scene = 1;
    }
    else if (platformType == 37)
    {
        scene = 2;
    }
    if (scene >= 0)
    {
        configuration["scene"] = std::to_string(scene);
    }
}

// A field that is not present is written as JSON null rather than as an empty string.
void writeString(rapidjson::Writer<rapidjson::StringBuffer>& writer, const char* key, const std::string& value,
                 bool present)
{
    writer.Key(key);
    if (present)
    {
        writer.String(value.c_str(), static_cast<rapidjson::SizeType>(value.size()));
    }
    else
    {
        writer.Null();
    }
}

// Keys come out in a fixed order, for example
// {"content":"","title":"","image":null,"imageIsUrl":false,"url":"","description":"","type":0,"platforms":null,"anchor":[0.0,0.0],"arrow":0}.
std::string shareRequestLine(const ShareContent& content, const std::vector<int>* platforms, kiln::KLPoint anchor,
                             int arrowDirection)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writeString(writer, "content", content.content, true);
    writeString(writer, "title", content.title, true);
    writeString(writer, "image", content.image, content.hasImage);
    writer.Key("imageIsUrl");
    writer.Bool(content.imageIsUrl);
    writeString(writer, "url", content.url, true);
    writeString(writer, "description", content.description, true);
    writer.Key("type");
    writer.Int(content.mediaType);
    writer.Key("platforms");
    // A null list becomes JSON null, while a list whose entries were all skipped becomes [].
    if (platforms == nullptr)
    {
        writer.Null();
    }
    else
    {
        writer.StartArray();
        for (int type : *platforms)
        {
            writer.Int(type);
        }
        writer.EndArray();
    }
    writer.Key("anchor");
    writer.StartArray();
    writer.Double(anchor.x);
    writer.Double(anchor.y);
    writer.EndArray();
    writer.Key("arrow");
    writer.Int(arrowDirection);
    writer.EndObject();
    // The buffer's text is copied into the returned std::string before the buffer goes out of
    // scope.
    return buffer.GetString();
}

} // namespace

// Both arguments are ignored; only the registered flag and an event are recorded.
void iosShareRegisterApp(KLString*, bool)
{
    state().registered = true;
    platformRecordEvent("share register app");
}

void iosShareConnectPlatform(int platformType, KLDictionary* appInfo)
{
    // Stays null when appInfo is null or has no key array, which is how a nil dictionary is told
    // apart from an empty one.
    std::unique_ptr<std::map<std::string, std::string>> configuration;
    KLArray* keys = appInfo != nullptr ? appInfo->allKeys() : nullptr;
    if (keys != nullptr)
    {
        configuration.reset(new std::map<std::string, std::string>());
        for (unsigned int i = 0; i < keys->count(); ++i)
        {
            // Keys or values that are not strings are skipped rather than stored.
            const KLString* key = dynamic_cast<const KLString*>(keys->objectAtIndex(i));
            const KLString* value = key ? stringValue(appInfo, key->getCString()) : nullptr;
            if (value != nullptr)
            {
                (*configuration)[key->getCString()] = value->getCString();
            }
        }
        // The scene is added only when a dictionary was given, so a nil configuration stays null.
        addScene(platformType, *configuration);
    }
    // Keys are listed in std::map order and values are never included, for example "share connect
    // platform 22 keys appId scene".
    std::string event = "share connect platform " + std::to_string(platformType) + " keys";
    if (configuration)
    {
        for (const auto& entry : *configuration)
        {
            event += " " + entry.first;
        }
    }
    platformRecordEvent(event);
    // Connecting the same type again replaces its earlier configuration.
    state().configurations[platformType] = std::move(configuration);
}

ShareContent iosShareContentFromDictionary(KLDictionary* dictionary)
{
    ShareContent content;
    // A null dictionary gives the defaults: empty strings, no image, type 0 and no extra units.
    if (dictionary == nullptr)
    {
        return content;
    }
    readString(dictionary, "content", content.content);
    if (readString(dictionary, "image", content.image))
    {
        content.hasImage = true;
        platformLog("imagePath = %s", content.image.c_str());
        content.imageIsUrl = std::regex_search(content.image, std::regex("\\w://.*"));
        platformLog(content.imageIsUrl ? "is url" : "is path");
    }
    readString(dictionary, "title", content.title);
    readString(dictionary, "url", content.url);
    readString(dictionary, "description", content.description);
    // The type is read from a string value; a non-string type leaves mediaType at 0.
    if (const KLString* type = stringValue(dictionary, "type"))
    {
        content.mediaType = type->intValue();
    }
    const bool hasSite = readString(dictionary, "site", content.site);
    const bool hasSiteUrl = readString(dictionary, "siteUrl", content.siteUrl);
    // Either key alone is enough to mark the unit present; the same rule applies to the chat units
    // below.
    content.hasQZoneUnit = hasSite || hasSiteUrl;
    const bool hasExtInfo = readString(dictionary, "extInfo", content.extInfo);
    const bool hasMusicUrl = readString(dictionary, "musicUrl", content.musicUrl);
    content.hasChatUnits = hasExtInfo || hasMusicUrl;
    return content;
}

void iosShareShowShareMenu(KLArray* platformTypes, KLDictionary* dictionary, kiln::KLPoint anchor, int arrowDirection,
                           ShareResultCallback callback)
{
    const ShareContent content = iosShareContentFromDictionary(dictionary);
    std::unique_ptr<std::vector<int>> platforms;
    // An empty array is treated like a null one, so the request line carries "platforms": null.
    if (platformTypes != nullptr && platformTypes->count() > 0)
    {
        platforms.reset(new std::vector<int>());
        for (unsigned int i = 0; i < platformTypes->count(); ++i)
        {
            // Entries that are not KLInteger are dropped.
            if (const KLInteger* type = dynamic_cast<const KLInteger*>(platformTypes->objectAtIndex(i)))
            {
                platforms->push_back(type->getValue());
            }
        }
    }
    ShareState& share = state();
    // The anchor view is created at the first menu only; later menus just move it and show it
    // again.
    if (!share.anchorMade)
    {
        share.anchorMade = true;
        ++share.anchorViewsMade;
    }
    share.anchor = anchor;
    share.anchorShown = true;

    platformAppendLine("shares.log", shareRequestLine(content, platforms.get(), anchor, arrowDirection));
    platformRecordEvent("share menu shown");

    // The player picks the first offered target and the service answers at the next frame.
    const int platformType = platforms && !platforms->empty()
                                 ? platforms->front()
                                 : (share.configurations.empty() ? 0 : share.configurations.begin()->first);
    // The result is copied now, so a setNextResult made before the next frame does not change this
    // answer. When nothing is offered, the target is the smallest configured type, because
    // std::map is ordered, or 0 if none is configured.
    const int resultState = share.nextState;
    const bool hasError = share.nextHasError;
    const int errorCode = share.nextErrorCode;
    const std::string errorMessage = share.nextErrorMessage;
    // Everything is captured by copy, including the callback, so the answer runs at the next drain
    // no matter what changes in between.
    PlatformTaskQueue::sharedQueue()->post(
        [=] { iosShareResultHandler(platformType, resultState, hasError, errorCode, errorMessage, callback); });
}

void iosShareResultHandler(int platformType, int resultState, bool hasError, int errorCode,
                           const std::string& errorMessage, ShareResultCallback callback)
{
    // The service's answer carries no data here: a success gives an empty dictionary.
    KLDictionary* info = resultState == 1 ? KLDictionary::create() : nullptr;
    // A result state other than 1 gives a null info. The error dictionary exists only when
    // hasError is set, and it has no "error_msg" entry when the message is empty.
    KLDictionary* error = nullptr;
    if (hasError)
    {
        error = KLDictionary::create();
        error->setObject(KLInteger::create(errorCode), "error_code");
        if (!errorMessage.empty())
        {
            error->setObject(KLString::create(errorMessage), "error_msg");
        }
    }
    platformRecordEvent("share result " + std::to_string(resultState));
    if (callback != nullptr)
    {
        // With a null callback the result is only recorded, and the anchor is still hidden below.
        callback(resultState, platformType, info, error);
    }
    // Hidden after the callback returns, so the callback still sees the anchor shown.
    state().anchorShown = false;
}

std::string iosGetShareImagePath()
{
    const char* name = "img_play_share.jpg";
    kiln::KLFileUtils* files = kiln::KLFileUtils::sharedFileUtils();
    const std::string found = files->fullPathForFilename(name);
    // A resolved path is kept only if the file exists; otherwise the bare name is returned, and
    // the log line printed just before is empty.
    const std::string path = files->isFileExist(found) ? found : std::string();
    platformLog("%s", path.c_str());
    return path.empty() ? name : path;
}

// This applies to every later menu, not just the next one, until it is called again.
void ShareStandIn::setNextResult(int resultState, bool hasError, int errorCode, const std::string& message)
{
    ShareState& share = state();
    share.nextState = resultState;
    share.nextHasError = hasError;
    share.nextErrorCode = errorCode;
    share.nextErrorMessage = message;
}

const std::map<std::string, std::string>* ShareStandIn::configurationOf(int platformType)
{
    const auto found = state().configurations.find(platformType);
    // Null both for a type never connected and for one connected with a nil dictionary.
    return found == state().configurations.end() ? nullptr : found->second.get();
}

bool ShareStandIn::isRegistered()
{
    return state().registered;
}

// The origin is optional; the anchor's last position is kept after it is hidden.
bool ShareStandIn::anchorShown(kiln::KLPoint* origin)
{
    if (origin != nullptr)
    {
        *origin = state().anchor;
    }
    return state().anchorShown;
}

int ShareStandIn::anchorViewsMade()
{
    return state().anchorViewsMade;
}

void ShareStandIn::setHandlesURLs(bool handles)
{
    state().handlesURLs = handles;
}

bool iosShareHandleOpenURL(const std::string&, const std::string&, const std::string&)
{
    // All three arguments are ignored; only the flag a test set decides the answer.
    return state().handlesURLs;
}

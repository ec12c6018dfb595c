#include "Classes/ShareHelper.h"

#include "kiln/base/KLArray.h"
#include "kiln/base/KLAutoreleasePool.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLInteger.h"
#include "kiln/base/KLString.h"
#include "kiln/platform/linux/KLFileUtilsIOS.h"
#include "proj.linux/PlatformServices.h"
#include "proj.linux/ShareIOS.h"
#include "tests/common/ChildProcess.h"
#include "tests/game/SystemLog.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <fstream>
#include <string>

using kiln::KLArray;
using kiln::KLDictionary;
using kiln::KLInteger;
using kiln::KLString;

namespace
{

// Builds an autoreleased dictionary whose values are KLString objects, each stored under the first
// member of its pair.
KLDictionary* dictionaryOf(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    KLDictionary* dictionary = KLDictionary::create();
    for (const auto& pair : pairs)
    {
        dictionary->setObject(KLString::create(pair.second), pair.first);
    }
    return dictionary;
}

// The fields start at sentinels (-1, false, empty), so a test can tell that no callback ran;
// assigning ResultSeen() resets them.
struct ResultSeen
{
    int calls = 0;
    int state = -1;
    int platformType = -1;
    bool hasInfo = false;
    unsigned int infoCount = 0;
    std::string error;
};
// File-scope because the callback is a plain function pointer with no user data through which the
// test could reach its own state.
ResultSeen s_seen;

void onShareResult(int state, int platformType, KLDictionary* info, KLDictionary* error)
{
    // The call count lets a test show that the callback waits for the queue drain rather than
    // running inside shareShowShareMenu.
    ++s_seen.calls;
    s_seen.state = state;
    s_seen.platformType = platformType;
    s_seen.hasInfo = info != nullptr;
    // A null info dictionary gives a count of 0, the same as an empty one; hasInfo tells the two
    // apart.
    s_seen.infoCount = info ? info->count() : 0;
    // Cleared on every call so that an error from an earlier call never survives into a later
    // result.
    s_seen.error.clear();
    if (error != nullptr)
    {
        const KLInteger* code = dynamic_cast<const KLInteger*>(error->objectForKey("error_code"));
        const KLString* message = dynamic_cast<const KLString*>(error->objectForKey("error_msg"));
        // Formats the error as "code/message", with -1 and "-" for a missing or wrongly typed
        // entry; code 7 with no message gives "7/-".
        s_seen.error = std::to_string(code ? code->getValue() : -1) + "/" + (message ? message->getCString() : "-");
    }
}

TEST(ShareTest, ConfigurationKeepsValuesOutOfTheRecordAndAddsTheScene)
{
    const std::string folder = makeTempFolder();
    kiln::KLFileUtilsIOS::setWritablePath(folder);
    shareRegisterApp(KLString::create("0123456789ab"), false);
    EXPECT_TRUE(ShareStandIn::isRegistered());
    shareConnectPlatform(1, dictionaryOf({{"app_key", "1234567890"},
                                          {"app_secret", "secretsecretsecretsecretsecret01"},
                                          {"redirect_uri", "https://orlune.example.org/cb"}}));
    shareConnectPlatform(23, dictionaryOf({{"app_id", "wx0123456789abcdef"}, {"app_secret", "chatsecret"}}));
    shareConnectPlatform(37, dictionaryOf({{"app_id", "x"}}));
    shareConnectPlatform(11, dictionaryOf({{"consumer_key", "k"}, {"consumer_secret", "twsecret"}}));
    // An empty dictionary is the edge case: the service receives no configuration and no scene is
    // added.
    shareConnectPlatform(22, KLDictionary::create());

    ASSERT_NE(ShareStandIn::configurationOf(1), nullptr);
    // Platforms 1 and 11 get no scene, platform 23 gets "1" and platform 37 gets "2".
    EXPECT_EQ(ShareStandIn::configurationOf(1)->count("scene"), 0u);
    EXPECT_EQ(ShareStandIn::configurationOf(1)->at("app_key"), "1234567890");
    EXPECT_EQ(ShareStandIn::configurationOf(23)->at("scene"), "1");
    EXPECT_EQ(ShareStandIn::configurationOf(37)->at("scene"), "2");
    EXPECT_EQ(ShareStandIn::configurationOf(11)->count("scene"), 0u);
    // An empty configuration goes to the service as nil, without a scene.
    EXPECT_EQ(ShareStandIn::configurationOf(22), nullptr);

    const std::string events = readWholeFile(folder + "platform-events.log");
    // The added scene key shows up in the log for 23 and 37, so the log reflects what the service
    // received.
    EXPECT_EQ(events, "share register app\n"
                      "share connect platform 1 keys app_key app_secret redirect_uri\n"
                      "share connect platform 23 keys app_id app_secret scene\n"
                      "share connect platform 37 keys app_id scene\n"
                      "share connect platform 11 keys consumer_key consumer_secret\n"
                      "share connect platform 22 keys\n");
    // Each entry is the whole or a part of a value passed above; none may appear anywhere in the
    // event log.
    for (const char* value :
         {"0123456789ab", "1234567890", "secretsecret", "chatsecret", "twsecret", "wx0123", "https"})
    {
        EXPECT_EQ(events.find(value), std::string::npos) << value;
    }
    kiln::KLPoolManager::sharedPoolManager()->pop();
}

struct ImageCase
{
    const char* image;
    bool isUrl;
};

TEST(ShareTest, ContentFromTheDictionary)
{
    // The system log lines go to the record in the writable folder.
    kiln::KLFileUtilsIOS::setWritablePath(makeTempFolder());
    const ImageCase images[] = {
        {"http://orlune.example.org/a.jpg", true},
        {"see ftp://host/x", true},
        {"/usr/share/orlune/img_play_share.jpg", false},
        {"img_play_share.jpg", false},
        {"://nothing before", false},
    };
    for (const ImageCase& c : images)
    {
        // Marking before each case means only that case's log lines are compared.
        markSystemLog();
        const ShareContent content = iosShareContentFromDictionary(dictionaryOf({{"image", c.image}}));
        EXPECT_EQ(content.imageIsUrl, c.isUrl) << c.image;
        EXPECT_EQ(systemLogSinceMark(),
                  std::string("imagePath = ") + c.image + (c.isUrl ? "\nis url\n" : "\nis path\n"));
    }
    // Without a "type" entry mediaType is 0; the string "2" becomes 2.
    EXPECT_EQ(iosShareContentFromDictionary(dictionaryOf({{"content", "x"}})).mediaType, 0);
    EXPECT_EQ(iosShareContentFromDictionary(dictionaryOf({{"type", "2"}})).mediaType, 2);
    // "site" alone turns on the QZone unit but leaves siteUrl empty and adds no chat units;
    // "musicUrl" alone adds chat units.
    const ShareContent site = iosShareContentFromDictionary(dictionaryOf({{"site", "Orlune"}}));
    EXPECT_TRUE(site.hasQZoneUnit);
    EXPECT_EQ(site.siteUrl, "");
    EXPECT_FALSE(site.hasChatUnits);
    EXPECT_TRUE(iosShareContentFromDictionary(dictionaryOf({{"musicUrl", "m"}})).hasChatUnits);
    // A null dictionary yields content with no image.
    EXPECT_FALSE(iosShareContentFromDictionary(nullptr).hasImage);
    kiln::KLPoolManager::sharedPoolManager()->pop();
}

TEST(ShareTest, MenuRequestIsRecordedAndAnsweredAtTheNextFrame)
{
    const std::string folder = makeTempFolder();
    kiln::KLFileUtilsIOS::setWritablePath(folder);
    kiln::KLFileUtilsIOS::setResourceRoot(folder);
    // While the file is missing the bare name comes back; once it exists under the resource root,
    // the full path is returned and logged.
    EXPECT_EQ(iosGetShareImagePath(), "img_play_share.jpg");
    std::ofstream(folder + "img_play_share.jpg") << "jpg";
    markSystemLog();
    const std::string image = iosGetShareImagePath();
    EXPECT_EQ(image, folder + "img_play_share.jpg");
    EXPECT_EQ(systemLogSinceMark(), image + "\n");

    KLDictionary* content = dictionaryOf({{"content", "I walked 7 floors. \"Quote\" \\ ok"},
                                          {"title", "I walked 7 floors. \"Quote\" \\ ok"},
                                          {"image", image.c_str()},
                                          {"url", "https://orlune.example.org/download"},
                                          {"type", "2"}});
    s_seen = ResultSeen();
    markSystemLog();
    // A null platform list is passed here, along with arrow direction 2.
    shareShowShareMenu(nullptr, content, kiln::KLPoint(560, 850), 2, onShareResult);
    EXPECT_EQ(systemLogSinceMark(), "imagePath = " + image + "\nis path\n");
    kiln::KLPoint anchor;
    EXPECT_TRUE(ShareStandIn::anchorShown(&anchor));
    EXPECT_TRUE(anchor.equals(kiln::KLPoint(560, 850)));
    // The callback has not run yet; draining the queue runs it once, delivering state 1, an empty
    // info dictionary and no error.
    EXPECT_EQ(s_seen.calls, 0);
    PlatformTaskQueue::sharedQueue()->drain();
    EXPECT_EQ(s_seen.calls, 1);
    EXPECT_EQ(s_seen.state, 1);
    EXPECT_TRUE(s_seen.hasInfo);
    EXPECT_EQ(s_seen.infoCount, 0u);
    EXPECT_EQ(s_seen.error, "");
    // Once the result is delivered, the anchor is no longer shown.
    EXPECT_FALSE(ShareStandIn::anchorShown(nullptr));

    // A failed share with a code and no description; the anchor view is the same one.
    ShareStandIn::setNextResult(2, true, 7);
    KLArray* platforms = KLArray::create();
    platforms->addObject(KLInteger::create(23));
    shareShowShareMenu(platforms, content, kiln::KLPoint(10, 20), 1, onShareResult);
    PlatformTaskQueue::sharedQueue()->drain();
    // Puts back the plain success result so that later menus in this process are not answered with
    // the failure.
    ShareStandIn::setNextResult(1);
    EXPECT_EQ(s_seen.state, 2);
    EXPECT_EQ(s_seen.platformType, 23);
    EXPECT_FALSE(s_seen.hasInfo);
    EXPECT_EQ(s_seen.error, "7/-");
    // Both menus used one anchor view.
    EXPECT_EQ(ShareStandIn::anchorViewsMade(), 1);

    std::ifstream log(folder + "shares.log");
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(log, line))
    {
        lines.push_back(line);
    }
    // One JSON line per menu request, in the order of the requests.
    ASSERT_EQ(lines.size(), 2u);
    rapidjson::Document first;
    // The content's quotes and backslash must be escaped, or the line fails to parse.
    ASSERT_FALSE(first.Parse(lines[0].c_str()).HasParseError()) << lines[0];
    EXPECT_STREQ(first["content"].GetString(), "I walked 7 floors. \"Quote\" \\ ok");
    EXPECT_STREQ(first["url"].GetString(), "https://orlune.example.org/download");
    EXPECT_EQ(first["image"].GetString(), image);
    EXPECT_EQ(first["type"].GetInt(), 2);
    // A null platform list is written as JSON null, and a list is written as an array of integers.
    EXPECT_TRUE(first["platforms"].IsNull());
    EXPECT_EQ(first["anchor"][0].GetDouble(), 560);
    EXPECT_EQ(first["arrow"].GetInt(), 2);
    rapidjson::Document second;
    ASSERT_FALSE(second.Parse(lines[1].c_str()).HasParseError());
    EXPECT_EQ(second["platforms"][0].GetInt(), 23);
    // Clears the resource root so that later tests do not look up resources in this test's folder.
    kiln::KLFileUtilsIOS::setResourceRoot("");
    kiln::KLPoolManager::sharedPoolManager()->pop();
}

} // namespace

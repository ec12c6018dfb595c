#pragma once
// The sharing service on this platform. Registration and the targets' configurations are kept
// in memory (the event record names the keys, never their values); a share request is written
// as one JSON line to <writable>/shares.log and answered at the next frame with the result a
// test chose (success with an empty answer by default). Nothing leaves the machine.

#include "Classes/ShareHelper.h"

#include <map>
#include <string>
#include <vector>

// The content the service would share, as the platform side builds it from the game's dictionary.
struct ShareContent
{
    std::string content;
    std::string title;
    std::string image;
    bool imageIsUrl = false;
    bool hasImage = false;
    std::string url;
    std::string description;
    int mediaType = 0;
    // The extra units for QQ space and for the chat app's session and timeline.
    bool hasQZoneUnit = false;
    std::string site;
    std::string siteUrl;
    bool hasChatUnits = false;
    std::string extInfo;
    std::string musicUrl;
};

ShareContent iosShareContentFromDictionary(kiln::KLDictionary* content);

// Delivers one result of the service to the game's callback (on the main thread).
void iosShareResultHandler(int platformType, int state, bool hasError, int errorCode, const std::string& errorMessage,
                           ShareResultCallback callback);

// The service's handler of URLs by which another application returns to the game. No other
// application hands anything back here, so the answer is no unless a test says otherwise.
bool iosShareHandleOpenURL(const std::string& url, const std::string& sourceApplication, const std::string& annotation);

// Test seams standing in for the service's side.
class ShareStandIn
{
public:
    // The result of the next share menus: state 1 success (default), else with an error.
    static void setNextResult(int state, bool hasError = false, int errorCode = 0, const std::string& message = "");
    // The configuration a target received (key → value, "scene" included), null when none or nil.
    static const std::map<std::string, std::string>* configurationOf(int platformType);
    static bool isRegistered();
    // Whether the menu's anchor view is on screen and where (window points).
    static bool anchorShown(kiln::KLPoint* origin);
    static int anchorViewsMade();
    // The answer of the URL handler.
    static void setHandlesURLs(bool handles);
};

/*
 * Forwards each share call unchanged to its platform-side counterpart; nothing is checked,
 * converted or retained here, so null arguments and the callback reach the platform as given.
 */
#include "Classes/ShareHelper.h"

void shareRegisterApp(kiln::KLString* appKey, bool useAppTrusteeship)
{
    iosShareRegisterApp(appKey, useAppTrusteeship);
}

void shareConnectPlatform(int platformType, kiln::KLDictionary* appInfo)
{
    iosShareConnectPlatform(platformType, appInfo);
}

void shareShowShareMenu(kiln::KLArray* platformTypes, kiln::KLDictionary* content, kiln::KLPoint anchor,
                        int arrowDirection, ShareResultCallback callback)
{
    iosShareShowShareMenu(platformTypes, content, anchor, arrowDirection, callback);
}

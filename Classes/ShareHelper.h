#pragma once
// The game's side of the sharing service: three functions taking the engine's own containers,
// each handing its arguments on unchanged to the platform side (the ios... functions, which the
// platform layer defines). The share result comes back through a plain callback on the main
// thread: state 1 is success; info holds the service's answer, error holds "error_code" and,
// when the service described it, "error_msg".

#include "kiln/base/KLGeometry.h"

#include <string>

namespace kiln
{
class KLArray;
class KLDictionary;
class KLString;
} // namespace kiln

typedef void (*ShareResultCallback)(int state, int platformType, kiln::KLDictionary* info, kiln::KLDictionary* error);

void shareRegisterApp(kiln::KLString* appKey, bool useAppTrusteeship);
void shareConnectPlatform(int platformType, kiln::KLDictionary* appInfo);
// A null or empty platform list offers every configured target. The anchor is in window points
// (origin top left) and, with the arrow direction, places the menu's popover.
void shareShowShareMenu(kiln::KLArray* platformTypes, kiln::KLDictionary* content, kiln::KLPoint anchor,
                        int arrowDirection, ShareResultCallback callback);

void iosShareRegisterApp(kiln::KLString* appKey, bool useAppTrusteeship);
void iosShareConnectPlatform(int platformType, kiln::KLDictionary* appInfo);
void iosShareShowShareMenu(kiln::KLArray* platformTypes, kiln::KLDictionary* content, kiln::KLPoint anchor,
                           int arrowDirection, ShareResultCallback callback);
// The picture attached to a share: its path in the resources, or the bare file name.
std::string iosGetShareImagePath();

#include "Classes/UserDataStorage.h"

#include "extensions/LocalStorage/LocalStorage.h"
#include "kiln/platform/KLCommon.h"
#include "kiln/platform/KLFileUtils.h"

#include <cstring>
#include <string>

namespace
{
UserDataStorage* s_instance = nullptr;
}

UserDataStorage::UserDataStorage()
{
    s_instance = this;
}

UserDataStorage* UserDataStorage::getInstance()
{
    return s_instance;
}

void UserDataStorage::init(const char* fileName, const char* password)
{
    if (opened)
    {
        return;
    }
    if (fileName == nullptr || fileName[0] == '\0' || password == nullptr)
    {
        kiln::KLLog("error UserDataStorage init");
        return;
    }
    const std::string fullPath = kiln::KLFileUtils::sharedFileUtils()->getWritablePath() + fileName;
    if (localStorageInit(fullPath.c_str(), password, static_cast<int>(strlen(password))))
    {
        opened = true;
    }
    else
    {
        kiln::KLLog("open db file error!");
    }
}

void UserDataStorage::setItem(const char* key, const char* value)
{
    if (!opened)
    {
        return;
    }
    const char* current = localStorageGetItem(key);
    if (current != nullptr && strcmp(current, value) == 0)
    {
        return;
    }
    localStorageSetItem(key, value);
}

const char* UserDataStorage::getItem(const char* key)
{
    return opened ? localStorageGetItem(key) : nullptr;
}

#include "Classes/Hero.h"

#include "Classes/GameUtils.h"
#include "Classes/HeroTexts.h"
#include "Classes/PlatformBridge.h"
#include "Classes/UserDataStorage.h"
#include "kiln/platform/KLApplication.h"

#include <cstdio>
#include <cstdlib>

namespace
{

Hero* s_instance = nullptr;

const char* const kBestScoreKey = "BEST_SCORE";
const char* const kSoundKey = "SOUND";
const char* const kGameNumKey = "game_num";
const char* const kBestCountKey = "BEST_COUNT";

void loadInt(const char* key, int& field)
{
    const char* text = UserDataStorage::getInstance()->getItem(key);
    if (text != nullptr && text[0] != '\0')
    {
        field = atoi(text);
    }
}

void saveInt(const char* key, int value)
{
    char text[32] = {};
    snprintf(text, sizeof(text), "%d", value);
    UserDataStorage::getInstance()->setItem(key, text);
}

} // namespace

Hero::Hero()
{
    s_instance = this;
}

Hero* Hero::getInstance()
{
    return s_instance;
}

bool Hero::init()
{
    score = 0;
    bestScore = 0;
    sound = 1;
    tolGameNum = 0;
    bestCount = 0;
    lastRateBestCount = 0;
    canShowRate = false;
    restart = false;
    loadData();
    initLanguage();
    return true;
}

bool Hero::loadData()
{
    loadInt(kBestScoreKey, bestScore);
    loadInt(kSoundKey, sound);
    loadInt(kGameNumKey, tolGameNum);
    loadInt(kBestCountKey, bestCount);
    return true;
}

void Hero::saveData()
{
    // One transaction: a process ended between two keys must not keep a new best score with
    // the old count.
    UserDataStorage::getInstance()->beginTransaction();
    saveInt(kBestScoreKey, bestScore);
    saveInt(kSoundKey, sound);
    saveInt(kGameNumKey, tolGameNum);
    saveInt(kBestCountKey, bestCount);
    UserDataStorage::getInstance()->commitTransaction();
}

void Hero::initLanguage()
{
    language = kiln::KLApplication::sharedApplication()->getCurrentLanguage();
    switch (language)
    {
    case kiln::kLanguageChinese:
        languageText = kChineseTexts;
        break;
    case kiln::kLanguageSpanish:
        languageText = kSpanishTexts;
        break;
    case kiln::kLanguageRussian:
        languageText = kRussianTexts;
        break;
    case kiln::kLanguageKorean:
        languageText = kKoreanTexts;
        break;
    case kiln::kLanguageJapanese:
        languageText = kJapaneseTexts;
        break;
    default:
        language = 0;
        break;
    }
}

std::string Hero::localizedText(int entry) const
{
    if (language == 0 || languageText == nullptr || entry < 0 || entry >= kHeroTextCount)
    {
        return std::string();
    }
    return gbkToUtf8(languageText[entry].c_str());
}

bool Hero::checkShowRate()
{
    if (tolGameNum != 0 && tolGameNum % 30 == 0)
    {
        canShowRate = true;
    }
    if (bestCount != 0 && bestCount % 5 == 0 && bestCount != lastRateBestCount)
    {
        lastRateBestCount = bestCount;
        canShowRate = true;
    }
    return canShowRate;
}

void Hero::updateBestScore(int newScore)
{
    if (newScore <= bestScore)
    {
        return;
    }
    bestScore = newScore;
    addBestCount();
    saveData();
    iosReportScore(newScore);
}

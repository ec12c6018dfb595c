#include "Classes/Hero.h"

#include "Classes/GameUtils.h"
#include "Classes/HeroTexts.h"
#include "Classes/PlatformBridge.h"
#include "Classes/UserDataStorage.h"
#include "kiln/platform/KLApplication.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace
{

Hero* s_instance = nullptr;

const char* const kBestScoreKey = "BEST_SCORE";
const char* const kSoundKey = "SOUND";
const char* const kGameNumKey = "game_num";
const char* const kBestCountKey = "BEST_COUNT";

// The stored number of the key into value; false, and value untouched, when nothing is stored.
bool readInt(const char* key, int& value)
{
    const char* text = UserDataStorage::getInstance()->getItem(key);
    if (text == nullptr || text[0] == '\0')
    {
        return false;
    }
    value = atoi(text);
    return true;
}

// A count stored by another program may be anything up to the largest int.
int addCount(int stored, int added)
{
    const long long sum = static_cast<long long>(stored) + added;
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, sum)));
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
    readInt(kBestScoreKey, bestScore);
    readInt(kSoundKey, sound);
    readInt(kGameNumKey, tolGameNum);
    readInt(kBestCountKey, bestCount);
    syncedGameNum = tolGameNum;
    syncedBestCount = bestCount;
    syncedSound = sound;
    return true;
}

void Hero::saveData()
{
    UserDataStorage* store = UserDataStorage::getInstance();
    // One group, which holds the file's write lock from before the record is read until it is
    // stored, so that no other copy's save falls between the two; and a process ended between
    // two keys does not keep a new best score with the old count.
    store->beginTransaction();
    // A count with nothing stored (a closed store, a failed read) is taken as this copy last
    // saw it, so that it neither drops nor counts anything twice.
    int storedBest = 0;
    int storedSound = 0;
    int storedGames = syncedGameNum;
    int storedBestCount = syncedBestCount;
    readInt(kBestScoreKey, storedBest);
    const bool soundStored = readInt(kSoundKey, storedSound);
    readInt(kGameNumKey, storedGames);
    readInt(kBestCountKey, storedBestCount);

    // A rise to a best that another copy has matched or passed is no rise of the shared record.
    const int newRises = bestScore > storedBest ? bestCount - syncedBestCount : 0;
    const int newGames = tolGameNum - syncedGameNum;
    bestScore = std::max(bestScore, storedBest);
    tolGameNum = addCount(storedGames, newGames);
    bestCount = addCount(storedBestCount, newRises);
    const bool soundChanged = sound != syncedSound || !soundStored;

    saveInt(kBestScoreKey, bestScore);
    if (soundChanged)
    {
        saveInt(kSoundKey, sound);
    }
    saveInt(kGameNumKey, tolGameNum);
    saveInt(kBestCountKey, bestCount);
    if (store->commitTransaction())
    {
        syncedGameNum = tolGameNum;
        syncedBestCount = bestCount;
        syncedSound = sound;
    }
    else
    {
        // Nothing was stored: this copy's games and rises wait for the next save.
        syncedGameNum = storedGames;
        syncedBestCount = storedBestCount;
    }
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

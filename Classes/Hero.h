#pragma once
// The player record: last score, saved best score, game and best-score counters, the sound
// setting, the rate-prompt flags and the interface language with its table of texts. The
// application object holds the one instance; every screen reaches it through getInstance.

#include "kiln/base/KLObject.h"

#include <string>

class Hero : public kiln::KLObject
{
public:
    Hero();
    ~Hero() override = default;

    static Hero* getInstance();

    // Defaults, then the saved values, then the device's language. Always true.
    bool init();
    bool loadData();
    void initLanguage();
    // Stores the record, merged with what is stored now: another copy of the game may share the
    // saved data and have saved since this one read it. The best score kept is the higher one;
    // the games and the best-score rises this copy counted since it last read or stored the
    // record are added to the stored counts (a rise only while this copy's best beats the stored
    // one); the sound is written only once this copy's player changed it, or when none is
    // stored. The record in memory then holds the merged values. The store skips the keys whose
    // text did not change.
    void saveData();
    void cleanup() {}

    // Whether the rate prompt may be shown now: every 30th game, or each time the number of
    // best-score rises reaches a new multiple of 5, or after a successful share. Never clears.
    bool checkShowRate();
    // A strictly higher score becomes the best, is saved and is reported to the leaderboard.
    void updateBestScore(int score);

    int getScore() const { return score; }
    void setScore(int value) { score = value; }
    int getBestScore() const { return bestScore; }
    int getSound() const { return sound; }
    void setSound(int value) { sound = value; }
    int getTolGameNum() const { return tolGameNum; }
    void addTolGameNum() { ++tolGameNum; }
    void addBestCount() { ++bestCount; }
    bool getRestart() const { return restart; }
    void setRestart(bool value) { restart = value; }
    void setCanShowRate(bool value) { canShowRate = value; }
    int returnCurLanguage() const { return language; }
    // The first of the 23 texts (GBK) of the language; null for English.
    const std::string* returnLanguageText() const { return languageText; }
    // Entry `entry` (0 to 22) of the language's table in UTF-8, or empty when the English text
    // stays: for English, and for an entry that the table leaves empty (all of Korean's), so
    // that no caption is ever shown blank.
    std::string localizedText(int entry) const;

private:
    int score = 0;
    int bestScore = 0;
    int sound = 0;
    int tolGameNum = 0;
    int bestCount = 0;
    int lastRateBestCount = 0;
    bool canShowRate = false;
    bool restart = false;
    int language = 0;
    const std::string* languageText = nullptr;
    // The counts and the sound as this copy last read or stored them: what the fields have
    // gained since is this copy's own, added to whatever another copy stored meanwhile.
    int syncedGameNum = 0;
    int syncedBestCount = 0;
    int syncedSound = 1;
};

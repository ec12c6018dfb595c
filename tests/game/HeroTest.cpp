#include "Classes/Hero.h"
#include "Classes/GameUtils.h"
#include "Classes/UserDataStorage.h"

#include "kiln/platform/KLApplication.h"
#include "kiln/platform/linux/KLFileUtilsIOS.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/DamagedDataSupport.h"
#include "tests/common/LockHolderSupport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace
{

class LanguageApplication : public kiln::KLApplication
{
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// A copy of the game on the folder's saved data, in this process: the store open, an
// application object and the player record read, as a launch leaves them.
template <class Body> auto asACopyOfTheGame(const std::string& folder, Body body)
{
    kiln::KLFileUtilsIOS::setWritablePath(folder);
    LanguageApplication app;
    UserDataStorage store;
    store.init("data.db", "orlune417");
    Hero hero;
    hero.init();
    return body(store, hero);
}

// A child with the store open in a fresh folder, an application object and a player record.
template <class Body> ChildResult withHero(const std::string& folder, Body body)
{
    return runInChild(folder,
                      [&]
                      {
                          kiln::KLFileUtilsIOS::setWritablePath(folder);
                          kiln::KLApplication::setPreferredLanguage("en");
                          LanguageApplication app;
                          UserDataStorage store;
                          store.init("data.db", "orlune417");
                          Hero hero;
                          return body(store, hero);
                      });
}

TEST(HeroTest, LoadsDefaultsThenSavedValues)
{
    const std::string folder = makeTempFolder();
    const ChildResult result =
        withHero(folder,
                 [](UserDataStorage& store, Hero& hero)
                 {
                     CHILD_CHECK(Hero::getInstance() == &hero);
                     CHILD_CHECK(hero.init());
                     CHILD_CHECK(hero.getBestScore() == 0 && hero.getSound() == 1 && hero.getTolGameNum() == 0);
                     CHILD_CHECK(!hero.checkShowRate() && !hero.getRestart());
                     store.setItem("BEST_SCORE", "12");
                     store.setItem("SOUND", "0");
                     store.setItem("game_num", "7x");
                     store.setItem("BEST_COUNT", "");
                     hero.init();
                     CHILD_CHECK(hero.getBestScore() == 12);
                     CHILD_CHECK(hero.getSound() == 0);
                     CHILD_CHECK(hero.getTolGameNum() == 7);
                     store.setItem("SOUND", "on");
                     hero.init();
                     CHILD_CHECK(hero.getSound() == 0);
                     hero.setSound(1);
                     hero.addTolGameNum();
                     hero.saveData();
                     CHILD_CHECK(strcmp(store.getItem("SOUND"), "1") == 0);
                     CHILD_CHECK(strcmp(store.getItem("game_num"), "8") == 0);
                     CHILD_CHECK(strcmp(store.getItem("BEST_COUNT"), "0") == 0);
                     return 0;
                 });
    EXPECT_EQ(result.exitCode, 0);
}

TEST(HeroTest, OnlyAHigherScoreIsSavedAndReported)
{
    const std::string folder = makeTempFolder();
    const ChildResult result =
        withHero(folder,
                 [&](UserDataStorage& store, Hero& hero)
                 {
                     store.setItem("BEST_SCORE", "12");
                     hero.init();
                     hero.updateBestScore(12);
                     hero.updateBestScore(3);
                     CHILD_CHECK(hero.getBestScore() == 12);
                     CHILD_CHECK(readWholeFile(folder + "leaderboard.txt").empty());
                     hero.updateBestScore(13);
                     CHILD_CHECK(hero.getBestScore() == 13);
                     CHILD_CHECK(strcmp(store.getItem("BEST_SCORE"), "13") == 0);
                     CHILD_CHECK(strcmp(store.getItem("BEST_COUNT"), "1") == 0);
                     const std::string board = readWholeFile(folder + "leaderboard.txt");
                     CHILD_CHECK(board.size() > 4 && board.compare(board.size() - 4, 4, " 13\n") == 0);
                     CHILD_CHECK(board.find('\n') == board.size() - 1);
                     return 0;
                 });
    EXPECT_EQ(result.exitCode, 0);
}

struct RateStep
{
    const char* action;
    bool expected;
};

TEST(HeroTest, RateRule)
{
    // Each step changes the record, clears the flag as the start screen does after a prompt
    // when asked to, then checks.
    const RateStep steps[] = {
        {"games 29", false}, {"add game", true}, {"clear", true},  // 30 answers until the next game
        {"add game", true},  {"clear", false},                     // 31: silent once cleared
        {"best 4", false},   {"add best", true}, {"clear", false}, // 5 answers once
        {"add best", false}, {"best 9", false},  {"add best", true},        {"clear", false},
        {"share", true},     {"clear", false},   {"games 0 best 0", false},
    };
    const std::string folder = makeTempFolder();
    const ChildResult result = withHero(folder,
                                        [&](UserDataStorage& store, Hero& hero)
                                        {
                                            hero.init();
                                            int line = 0;
                                            for (const RateStep& step : steps)
                                            {
                                                ++line;
                                                const std::string action = step.action;
                                                if (action == "games 29")
                                                {
                                                    store.setItem("game_num", "29");
                                                    hero.loadData();
                                                }
                                                else if (action == "add game")
                                                {
                                                    hero.addTolGameNum();
                                                }
                                                else if (action == "best 4" || action == "best 9")
                                                {
                                                    store.setItem("BEST_COUNT", action == "best 4" ? "4" : "9");
                                                    hero.loadData();
                                                }
                                                else if (action == "add best")
                                                {
                                                    hero.addBestCount();
                                                }
                                                else if (action == "clear")
                                                {
                                                    hero.setCanShowRate(false);
                                                }
                                                else if (action == "share")
                                                {
                                                    hero.setCanShowRate(true);
                                                }
                                                else if (action == "games 0 best 0")
                                                {
                                                    store.setItem("game_num", "0");
                                                    store.setItem("BEST_COUNT", "0");
                                                    hero.loadData();
                                                }
                                                if (hero.checkShowRate() != step.expected)
                                                {
                                                    return 100 + line;
                                                }
                                            }
                                            return 0;
                                        });
    EXPECT_EQ(result.exitCode, 0) << "step " << result.exitCode - 100 << " (from 1) gave the wrong answer";
}

struct LanguageCase
{
    const char* code;
    int language;
    const char* tapToPlay; // entry 0 in UTF-8, null for no table
};

TEST(HeroTest, LanguageTables)
{
    const LanguageCase cases[] = {
        {"en", 0, nullptr},
        {"fr", 0, nullptr},
        {"de", 0, nullptr},
        {"zh", 1, "点击开始"},
        {"ja", 9, "クリック スタート"},
        {"ru", 7, "Нажмите кнопку пуск"},
        {"es", 5, "Presiona para jugar"},
        {"ko", 8, ""},
    };
    const std::string folder = makeTempFolder();
    for (const LanguageCase& c : cases)
    {
        const ChildResult result =
            withHero(folder,
                     [&](UserDataStorage&, Hero& hero)
                     {
                         kiln::KLApplication::setPreferredLanguage(c.code);
                         hero.init();
                         CHILD_CHECK(hero.returnCurLanguage() == c.language);
                         const std::string* texts = hero.returnLanguageText();
                         CHILD_CHECK((texts == nullptr) == (c.tapToPlay == nullptr));
                         if (texts != nullptr)
                         {
                             CHILD_CHECK(gbkToUtf8(texts[0].c_str()) == c.tapToPlay);
                             for (int i = 0; i < 23; ++i)
                             {
                                 // Every entry converts whole (Korean: every entry empty).
                                 CHILD_CHECK(gbkToUtf8(texts[i].c_str()).empty() == (c.language == 8));
                             }
                         }
                         return 0;
                     });
        EXPECT_EQ(result.exitCode, 0) << c.code;
    }
}

TEST(HeroTest, ChineseShareSentenceWithTheScoreAndTheLink)
{
    const std::string folder = makeTempFolder();
    const ChildResult result =
        withHero(folder,
                 [](UserDataStorage&, Hero& hero)
                 {
                     setenv("ORLUNE_DOWNLOAD_LINK", "https://d.example/orlune", 1);
                     kiln::KLApplication::setPreferredLanguage("zh");
                     hero.init();
                     const std::string text = shareTextWithLink(gbkToUtf8(hero.returnLanguageText()[14].c_str()), 7);
                     CHILD_CHECK(text == "在我倒在回家的路上之前，我走了7层了。想要顺利的走这条回家的路是很需要技巧的。"
                                         "https://d.example/orlune");
                     kiln::KLApplication::setPreferredLanguage("ko");
                     hero.init();
                     CHILD_CHECK(shareTextWithLink(gbkToUtf8(hero.returnLanguageText()[14].c_str()), 7).empty());
                     return 0;
                 });
    EXPECT_EQ(result.exitCode, 0);
}

// Another copy of the game on the same saved data: a process of its own, forked before this one
// opens the store (an open database must not cross a fork). It launches at once, reading the
// record, and plays when told to.
class OtherCopy
{
public:
    template <class Play> OtherCopy(const std::string& folder, Play play)
    {
        int toOther[2] = {-1, -1};
        int fromOther[2] = {-1, -1};
        if (pipe(toOther) != 0 || pipe(fromOther) != 0)
        {
            return;
        }
        pid = fork();
        if (pid == 0)
        {
            close(toOther[1]);
            close(fromOther[0]);
            asACopyOfTheGame(folder,
                             [&](UserDataStorage&, Hero& hero)
                             {
                                 char sign = 'r';
                                 if (write(fromOther[1], &sign, 1) != 1 || read(toOther[0], &sign, 1) != 1)
                                 {
                                     _exit(1);
                                 }
                                 play(hero);
                             });
            _exit(0);
        }
        close(toOther[0]);
        close(fromOther[1]);
        told = toOther[1];
        char sign = 0;
        launched = pid > 0 && read(fromOther[0], &sign, 1) == 1;
        close(fromOther[0]);
    }

    ~OtherCopy() { finish(); }

    // Lets it play and waits for it to end; true when it ended well.
    bool playNow()
    {
        const char sign = 'p';
        return launched && write(told, &sign, 1) == 1 && finish();
    }

    bool ready() const { return launched; }

private:
    bool finish()
    {
        if (told >= 0)
        {
            close(told);
            told = -1;
        }
        int status = 0;
        const bool ended = pid > 0 && waitpid(pid, &status, 0) == pid;
        pid = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    pid_t pid = -1;
    int told = -1;
    bool launched = false;
};

// What the game does with the record: "game N" is a game of N points to its result screen,
// "sound" a press of the start screen's sound button.
void act(Hero& hero, const std::string& action)
{
    if (action == "sound")
    {
        hero.setSound(hero.getSound() == 0 ? 1 : 0);
        hero.saveData();
        return;
    }
    hero.updateBestScore(std::atoi(action.c_str() + 5));
    hero.addTolGameNum();
    hero.saveData();
}

struct SharedSaveCase
{
    const char* name;
    // What this copy does before and after the other one plays a game of 3 and turns the sound
    // off; both copies launched on a fresh record.
    std::vector<std::string> before;
    std::vector<std::string> after;
    // The record stored at the end: best score, sound, games, best-score rises.
    const char* stored[4];
    // This copy's best score and games afterwards.
    int best;
    int games;
};

// Two copies of the game share the saved data: each save adds its own games and rises to what
// the other stored meanwhile and keeps the higher best score, and the other's sound setting
// stays unless this copy's player changed it. Each save once wrote the record this copy read at
// launch, and the other copy's best score of 3 went back to 0.
TEST(HeroTest, TwoCopiesSavingOneRecordKeepEachOthersBestScoreAndGames)
{
    const SharedSaveCase cases[] = {
        {"a game of 0", {}, {"game 0"}, {"3", "0", "2", "1"}, 3, 2},
        {"the sound button", {}, {"sound"}, {"3", "0", "1", "1"}, 3, 1},
        // Not a rise of the shared best score: it is not counted.
        {"a game of 2", {}, {"game 2"}, {"3", "0", "2", "1"}, 3, 2},
        {"a game of 5", {}, {"game 5"}, {"5", "0", "2", "2"}, 5, 2},
        // Each copy's games are counted once, whoever saved last.
        {"games before and after", {"game 1", "game 0"}, {"game 0"}, {"3", "0", "4", "2"}, 3, 4},
    };
    const char* const keys[] = {"BEST_SCORE", "SOUND", "game_num", "BEST_COUNT"};
    for (const SharedSaveCase& c : cases)
    {
        const std::string folder = makeTempFolder();
        const ChildResult result = runInChild(
            folder,
            [&]
            {
                OtherCopy other(folder,
                                [](Hero& hero)
                                {
                                    act(hero, "game 3");
                                    act(hero, "sound");
                                });
                CHILD_CHECK(other.ready());
                return asACopyOfTheGame(folder,
                                        [&](UserDataStorage& store, Hero& hero)
                                        {
                                            for (const std::string& action : c.before)
                                            {
                                                act(hero, action);
                                            }
                                            CHILD_CHECK(other.playNow());
                                            for (const std::string& action : c.after)
                                            {
                                                act(hero, action);
                                            }
                                            for (int i = 0; i < 4; ++i)
                                            {
                                                const char* text = store.getItem(keys[i]);
                                                printf("%s=%s ", keys[i], text != nullptr ? text : "<none>");
                                            }
                                            printf("best %d games %d", hero.getBestScore(), hero.getTolGameNum());
                                            return 0;
                                        });
            });
        EXPECT_EQ(result.exitCode, 0) << c.name;
        const std::string expected = std::string("BEST_SCORE=") + c.stored[0] + " SOUND=" + c.stored[1] +
                                     " game_num=" + c.stored[2] + " BEST_COUNT=" + c.stored[3] + " best " +
                                     std::to_string(c.best) + " games " + std::to_string(c.games);
        EXPECT_EQ(result.output, expected) << c.name;
    }
}

// The database of the folder as another program sees it.
sqlite3* openSaved(const std::string& folder)
{
    sqlite3* db = nullptr;
    sqlite3_open((folder + "data.db").c_str(), &db);
    sqlite3_key(db, "orlune417", 9);
    return db;
}

TEST(HeroTest, ASaveThatFailsPartWayKeepsTheWholeOldRecord)
{
    const std::string folder = makeTempFolder();
    sqlite3* db = openSaved(folder);
    // The store refuses one value of the count: the save fails after the best score was written.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT);"
                           "INSERT INTO data VALUES('BEST_SCORE','12'),('BEST_COUNT','2');"
                           "CREATE TRIGGER refuse BEFORE INSERT ON data "
                           "WHEN NEW.key='BEST_COUNT' AND NEW.value='3' BEGIN SELECT RAISE(ABORT,'refused'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const ChildResult result = withHero(folder,
                                        [](UserDataStorage& store, Hero& hero)
                                        {
                                            // Standard error joins the output, the lines in the order written.
                                            setvbuf(stdout, nullptr, _IONBF, 0);
                                            dup2(STDOUT_FILENO, STDERR_FILENO);
                                            hero.init();
                                            hero.addTolGameNum();
                                            hero.updateBestScore(13);
                                            CHILD_CHECK(strcmp(store.getItem("BEST_SCORE"), "12") == 0);
                                            CHILD_CHECK(strcmp(store.getItem("BEST_COUNT"), "2") == 0);
                                            CHILD_CHECK(store.getItem("game_num") == nullptr);
                                            // The next save stores the whole record, the game and the
                                            // rise that were not stored counted once.
                                            hero.updateBestScore(14);
                                            CHILD_CHECK(strcmp(store.getItem("BEST_SCORE"), "14") == 0);
                                            CHILD_CHECK(strcmp(store.getItem("BEST_COUNT"), "4") == 0);
                                            CHILD_CHECK(strcmp(store.getItem("game_num"), "1") == 0);
                                            hero.saveData();
                                            CHILD_CHECK(strcmp(store.getItem("BEST_COUNT"), "4") == 0);
                                            CHILD_CHECK(strcmp(store.getItem("game_num"), "1") == 0);
                                            return 0;
                                        });
    EXPECT_EQ(result.exitCode, 0);
    // The player hears of the failed save once; the next one, stored, is not said.
    EXPECT_EQ(result.output, "Error in localStorage.setItem()\norlune: cannot write the saved data " + folder +
                                 "data.db: the scores are not being kept\n");
}

// A copy of the game that launches when the go pipe is closed, on the saved data of the folder:
// it plays one game of the score to its result screen and ends. Its standard error goes to `err`,
// which this process then closes.
pid_t launchOnGo(const std::string& folder, int err, const int go[2], int score)
{
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(go[1]);
        dup2(err, STDERR_FILENO);
        close(err);
        char sign = 0;
        if (read(go[0], &sign, 1) != 0)
        {
            _exit(1);
        }
        asACopyOfTheGame(folder, [&](UserDataStorage&, Hero& hero) { act(hero, "game " + std::to_string(score)); });
        _exit(0);
    }
    close(err);
    return pid;
}

// The file in the folder `said` that the standard error of the copy playing the score goes to.
int errorFile(const std::string& said, int score)
{
    return open((said + "err-" + std::to_string(score) + ".txt").c_str(), O_WRONLY | O_CREAT, 0600);
}

// The key's stored text as a later run reads it; "<none>" when no row has it.
std::string savedText(const std::string& folder, const char* key)
{
    sqlite3* db = openSaved(folder);
    sqlite3_stmt* stmt = nullptr;
    std::string text = "<error>";
    if (sqlite3_prepare_v2(db, "SELECT value FROM data WHERE key=?;", -1, &stmt, nullptr) == SQLITE_OK)
    {
        sqlite3_bind_text(stmt, 1, key, -1, SQLITE_TRANSIENT);
        const int step = sqlite3_step(stmt);
        text = step == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                                  : (step == SQLITE_DONE ? "<none>" : "<error>");
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return text;
}

// The files of the folder beside the saved data (the platform stand-ins' records aside) and the
// record the copies stored, as "files: data.db ...; BEST_SCORE=5 game_num=2".
std::string savedData(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (name != "leaderboard.txt" && name != "platform-events.log")
        {
            files.push_back(name);
        }
    }
    std::sort(files.begin(), files.end());
    std::string text = "files:";
    for (const std::string& file : files)
    {
        text += " " + file;
    }
    return text + "; BEST_SCORE=" + savedText(folder, "BEST_SCORE") + " game_num=" + savedText(folder, "game_num");
}

struct FirstLaunchCase
{
    const char* name;
    // Makes the folder's saved data, if any, before the copies launch.
    void (*make)(const std::string& folder);
};

// Two copies launched at the same moment on saved data that does not exist yet, or on an empty
// data.db, each playing one game: both games are stored, nothing is set aside and nothing is
// said. Each copy once gave the file an encryption salt of its own while it was empty, so that
// one of them found the other's fresh file unreadable, set it aside and started another; the
// copy left writing into the file set aside lost its game.
TEST(HeroTest, TwoCopiesLaunchedTogetherOnNewSavedDataKeepBothGames)
{
    const FirstLaunchCase cases[] = {
        {"no data.db", [](const std::string&) {}},
        {"an empty data.db", [](const std::string& folder) { fclose(fopen((folder + "data.db").c_str(), "w")); }},
    };
    // The copies race: each round launches them afresh, and every round must keep both games.
    const int kRounds = 4;
    for (const FirstLaunchCase& c : cases)
    {
        std::vector<std::string> lost;
        for (int round = 0; round < kRounds; ++round)
        {
            const std::string folder = makeTempFolder();
            const std::string said = makeTempFolder();
            c.make(folder);
            int go[2];
            ASSERT_EQ(pipe(go), 0);
            const pid_t copies[] = {launchOnGo(folder, errorFile(said, 3), go, 3),
                                    launchOnGo(folder, errorFile(said, 5), go, 5)};
            close(go[0]);
            close(go[1]);
            std::string outcome;
            for (const pid_t pid : copies)
            {
                if (!endedWell(pid))
                {
                    outcome += "a copy failed; ";
                }
            }
            outcome += savedData(folder);
            outcome += "; said: " + readWholeFile(said + "err-3.txt") + readWholeFile(said + "err-5.txt");
            if (outcome != "files: data.db; BEST_SCORE=5 game_num=2; said: ")
            {
                lost.push_back(outcome);
            }
        }
        EXPECT_TRUE(lost.empty()) << c.name << ": " << lost.size() << " of " << kRounds
                                  << " rounds went wrong, first: " << (lost.empty() ? "" : lost[0]);
    }
}

// Whether the process has the file open.
bool hasOpen(pid_t pid, const std::string& path)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
    {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable) == path)
        {
            return true;
        }
    }
    return false;
}

// Waits up to 30 seconds for the condition to hold; whether it did.
template <class Condition> bool waitFor(Condition holds)
{
    for (int waited = 0; waited < 30000 && !holds(); ++waited)
    {
        usleep(1000);
    }
    return holds();
}

// Fills the pipe through its writing end, so that the next write into it waits for a read.
// Returns how many bytes it wrote.
size_t fillPipe(int in)
{
    const int flags = fcntl(in, F_GETFL);
    fcntl(in, F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'x');
    size_t filled = 0;
    for (ssize_t written = 0; written >= 0; filled += written > 0 ? written : 0)
    {
        written = write(in, block.data(), block.size());
    }
    fcntl(in, F_SETFL, flags);
    return filled;
}

// Everything written into the pipe until its writers closed it, past the first `skipped` bytes.
std::string readPipe(int out, size_t skipped)
{
    std::string text;
    char buffer[4096];
    for (ssize_t got = 0; (got = read(out, buffer, sizeof buffer)) > 0;)
    {
        text.append(buffer, got);
    }
    return text.substr(std::min(skipped, text.size()));
}

struct DamagedLaunchCase
{
    const char* name;
    // Writes a damaged data.db, as a program other than the game would.
    void (*damage)(const std::string& path);
    // Whether the other copy has played its game by the time this copy reads the damaged file;
    // otherwise it is held just after setting the file aside, before it makes a fresh one.
    bool otherPlayed;
};

// Two copies launched together on a damaged data.db each play one game, and both find the file
// unreadable: this one opened it first but reads it only once the other has set it aside. The
// damaged file is set aside once and kept whole, both games are stored in the one fresh data.db,
// and only the copy that set the file aside says so. This copy once set aside the fresh file that
// the other had made and saved into, or found no data.db and kept no score.
TEST(HeroTest, TwoCopiesLaunchedTogetherOnDamagedSavedDataSetItAsideOnceAndKeepBothGames)
{
    const DamagedLaunchCase cases[] = {
        {"random bytes, the other copy's game over", [](const std::string& path) { writeScrambledBytes(path, 3000); },
         true},
        {"a database cut short, the other copy making a fresh one",
         [](const std::string& path)
         {
             makeDatabase(path, "orlune417");
             cutShort(path);
         },
         false},
    };
    for (const DamagedLaunchCase& c : cases)
    {
        const std::string folder = makeTempFolder();
        const std::string said = makeTempFolder();
        const std::string path = folder + "data.db";
        c.damage(path);
        const std::string damaged = readWholeFile(path);
        // This copy opens the file while it is locked as no reader can share, and is stopped as it
        // waits to read it.
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        const pid_t thisCopy = launchOnGo(folder, errorFile(said, 5), go, 5);
        const int gate = open(path.c_str(), O_RDWR);
        struct flock whole = {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        ASSERT_EQ(fcntl(gate, F_SETLK, &whole), 0);
        close(go[0]);
        close(go[1]);
        bool asPlanned = waitFor([&] { return hasOpen(thisCopy, path); });
        kill(thisCopy, SIGSTOP);
        int status = 0;
        waitpid(thisCopy, &status, WUNTRACED);
        close(gate);
        // The other copy reads the file, sets it aside and is held as it says so, before it makes
        // a fresh one.
        int err[2];
        ASSERT_EQ(pipe(err), 0);
        const size_t filled = fillPipe(err[1]);
        ASSERT_EQ(pipe(go), 0);
        const pid_t otherCopy = launchOnGo(folder, err[1], go, 3);
        close(go[0]);
        close(go[1]);
        asPlanned =
            waitFor([&] { return !std::filesystem::exists(path) && !filesSetAside(folder).empty(); }) && asPlanned;
        // This copy reads the file it opened once the other has played, or while the other is held.
        std::string otherSaid = c.otherPlayed ? readPipe(err[0], filled) : "";
        kill(thisCopy, SIGCONT);
        asPlanned = endedWell(thisCopy) && asPlanned;
        otherSaid += c.otherPlayed ? "" : readPipe(err[0], filled);
        close(err[0]);
        std::string outcome = asPlanned && endedWell(otherCopy) ? "" : "a copy failed; ";
        outcome += savedData(folder) + "; said: " + otherSaid + readWholeFile(said + "err-5.txt");
        for (const std::string& name : filesSetAside(folder))
        {
            outcome += readWholeFile(folder + name) == damaged ? "" : "; set aside, not the damaged file: " + name;
        }
        EXPECT_EQ(std::regex_replace(outcome, std::regex("unreadable-[0-9]{8}-[0-9]{6}"), "unreadable-<time>"),
                  "files: data.db data.db.unreadable-<time>; BEST_SCORE=5 game_num=2; said: orlune: cannot read the "
                  "saved data " +
                      path + "; moved it to " + path + ".unreadable-<time> and started a fresh store\n")
            << c.name;
    }
}

} // namespace

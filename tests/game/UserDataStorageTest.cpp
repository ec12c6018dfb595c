#include "Classes/UserDataStorage.h"

#include "kiln/platform/linux/KLFileUtilsIOS.h"
#include "tests/common/ChildProcess.h"
#include "tests/common/DamagedDataSupport.h"
#include "tests/common/LockHolderSupport.h"

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const char kPassword[] = "orlune417";

struct StoreCase
{
    const char* name;
    const char* fileName;
    const char* password;
    // What the store says, on standard output and standard error together; "@/" stands for the
    // test's folder.
    const char* message;
};

// The child's standard error joins its standard output, which the test reads.
void joinStandardError()
{
    std::fflush(stderr);
    dup2(STDOUT_FILENO, STDERR_FILENO);
}

std::string inFolder(const std::string& text, const std::string& folder)
{
    const std::size_t at = text.find("@/");
    return at == std::string::npos ? text : text.substr(0, at) + folder + text.substr(at + 2);
}

TEST(UserDataStorageTest, BadArgumentsOrAnEmptyPasswordLeaveTheStoreClosed)
{
    const std::string folder = makeTempFolder();
    // A database made with the real password, for the wrong-password case.
    ASSERT_EQ(runInChild(folder,
                         [&]
                         {
                             kiln::KLFileUtilsIOS::setWritablePath(folder);
                             UserDataStorage store;
                             store.init("data.db", kPassword);
                             store.setItem("BEST_SCORE", "12");
                             return store.getItem("BEST_SCORE") ? 0 : 1;
                         })
                  .exitCode,
              0);
    const StoreCase cases[] = {
        {"null file name", nullptr, kPassword, "Kiln: error UserDataStorage init\n"},
        {"empty file name", "", kPassword, "Kiln: error UserDataStorage init\n"},
        {"null password", "data.db", nullptr, "Kiln: error UserDataStorage init\n"},
        // The engine's log line on standard output once said so, not the player's terminal.
        {"empty password", "data.db", "",
         "orlune: cannot open the saved data @/data.db: the scores will not be kept\n"},
    };
    for (const StoreCase& c : cases)
    {
        const ChildResult result = runInChild(folder,
                                              [&]
                                              {
                                                  joinStandardError();
                                                  kiln::KLFileUtilsIOS::setWritablePath(folder);
                                                  UserDataStorage store;
                                                  CHILD_CHECK(UserDataStorage::getInstance() == &store);
                                                  store.init(c.fileName, c.password);
                                                  // Closed: reads give null and writes never reach the database.
                                                  CHILD_CHECK(store.getItem("BEST_SCORE") == nullptr);
                                                  store.setItem("BEST_SCORE", "99");
                                                  CHILD_CHECK(store.getItem("BEST_SCORE") == nullptr);
                                                  return 0;
                                              });
        EXPECT_EQ(result.exitCode, 0) << c.name;
        EXPECT_EQ(result.output, inFolder(c.message, folder)) << c.name;
    }
}

// The database's change counter as another connection sees it.
long dataVersion(sqlite3* observer)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(observer, "PRAGMA data_version;", -1, &stmt, nullptr);
    const long version = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return version;
}

TEST(UserDataStorageTest, FirstLaunchCreatesTheFileAndUnchangedValuesAreNotWritten)
{
    const std::string folder = makeTempFolder();
    const ChildResult result = runInChild(folder,
                                          [&]
                                          {
                                              kiln::KLFileUtilsIOS::setWritablePath(folder);
                                              UserDataStorage store;
                                              store.init("data.db", kPassword);
                                              CHILD_CHECK(access((folder + "data.db").c_str(), F_OK) == 0);
                                              for (const char* key : {"BEST_SCORE", "SOUND", "game_num", "BEST_COUNT"})
                                              {
                                                  CHILD_CHECK(store.getItem(key) == nullptr);
                                              }
                                              sqlite3* observer = nullptr;
                                              sqlite3_open((folder + "data.db").c_str(), &observer);
                                              sqlite3_key(observer, kPassword, 9);
                                              const long start = dataVersion(observer);
                                              CHILD_CHECK(start >= 0);
                                              store.setItem("game_num", "5");
                                              const long afterFirst = dataVersion(observer);
                                              CHILD_CHECK(afterFirst != start);
                                              store.setItem("game_num", "5");
                                              CHILD_CHECK(dataVersion(observer) == afterFirst);
                                              CHILD_CHECK(strcmp(store.getItem("game_num"), "5") == 0);
                                              store.setItem("game_num", "6");
                                              CHILD_CHECK(dataVersion(observer) != afterFirst);
                                              // Init again while open does nothing, whatever it is given.
                                              store.init("other.db", "wrongg000");
                                              CHILD_CHECK(access((folder + "other.db").c_str(), F_OK) != 0);
                                              CHILD_CHECK(strcmp(store.getItem("game_num"), "6") == 0);
                                              sqlite3_close(observer);
                                              return 0;
                                          });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "");
}

struct Damage
{
    const char* name;
    void (*make)(const std::string& folder);
};

const Damage kDamages[] = {
    {"random bytes",
     [](const std::string& folder)
     {
         writeScrambledBytes(folder + "data.db", 3000);
         // A journal left beside it stays with the old file: the fresh store starts empty.
         writeFile(folder + "data.db-journal", std::string(512, 'j'));
     }},
    {"cut short",
     [](const std::string& folder)
     {
         makeDatabase(folder + "data.db", kPassword);
         cutShort(folder + "data.db");
     }},
    {"not enciphered", [](const std::string& folder) { makeDatabase(folder + "data.db", nullptr); }},
    {"another password", [](const std::string& folder) { makeDatabase(folder + "data.db", "otherr999"); }},
};

// Opens the store of the folder in a child; the child's standard error goes to err.txt.
ChildResult openAndSave(const std::string& folder, const char* value)
{
    return runInChild(folder,
                      [&]
                      {
                          CHILD_CHECK(freopen((folder + "err.txt").c_str(), "w", stderr) != nullptr);
                          kiln::KLFileUtilsIOS::setWritablePath(folder);
                          UserDataStorage store;
                          store.init("data.db", kPassword);
                          CHILD_CHECK(store.getItem("BEST_SCORE") == nullptr);
                          store.setItem("BEST_SCORE", value);
                          CHILD_CHECK(store.getItem("BEST_SCORE") != nullptr);
                          CHILD_CHECK(strcmp(store.getItem("BEST_SCORE"), value) == 0);
                          fflush(stderr);
                          return 0;
                      });
}

TEST(UserDataStorageTest, AnUnreadableFileIsSetAsideAndAFreshStoreKeepsTheNextSave)
{
    for (const Damage& damage : kDamages)
    {
        const std::string folder = makeTempFolder();
        damage.make(folder);
        const std::string damaged = readWholeFile(folder + "data.db");
        const ChildResult first = openAndSave(folder, "12");
        ASSERT_EQ(first.exitCode, 0) << damage.name;
        EXPECT_EQ(first.output, "") << damage.name;

        // The old bytes are kept beside the fresh file, under a name that says why.
        const std::vector<std::string> aside = filesSetAside(folder);
        ASSERT_EQ(aside.size(), 1u) << damage.name;
        EXPECT_EQ(readWholeFile(folder + aside[0]), damaged) << damage.name;
        EXPECT_EQ(readWholeFile(folder + "err.txt"), "orlune: cannot read the saved data " + folder +
                                                         "data.db; moved it to " + folder + aside[0] +
                                                         " and started a fresh store\n")
            << damage.name;
        EXPECT_FALSE(std::filesystem::exists(folder + "data.db-journal")) << damage.name;

        // The next run reads the new save back and says nothing.
        const ChildResult next = runInChild(folder,
                                            [&]
                                            {
                                                kiln::KLFileUtilsIOS::setWritablePath(folder);
                                                UserDataStorage store;
                                                store.init("data.db", kPassword);
                                                CHILD_CHECK(store.getItem("BEST_SCORE") != nullptr);
                                                CHILD_CHECK(strcmp(store.getItem("BEST_SCORE"), "12") == 0);
                                                return 0;
                                            });
        EXPECT_EQ(next.exitCode, 0) << damage.name;
        EXPECT_EQ(next.output, "") << damage.name;

        // Damaged again (within the same second or not): a second file is set aside and the
        // first one is left as it was.
        damage.make(folder);
        ASSERT_EQ(openAndSave(folder, "13").exitCode, 0) << damage.name;
        const std::vector<std::string> both = filesSetAside(folder);
        EXPECT_EQ(both.size(), 2 * aside.size()) << damage.name;
        EXPECT_EQ(readWholeFile(folder + aside[0]), damaged) << damage.name;
    }
}

TEST(UserDataStorageTest, SavesUnderAnotherPasswordAreKeptWhole)
{
    const std::string folder = makeTempFolder();
    makeDatabase(folder + "data.db", "otherr999");
    ASSERT_EQ(openAndSave(folder, "12").exitCode, 0);
    const std::vector<std::string> aside = filesSetAside(folder);
    ASSERT_EQ(aside.size(), 1u);
    // The build that wrote them still reads them.
    sqlite3* db = nullptr;
    sqlite3_open((folder + aside[0]).c_str(), &db);
    sqlite3_key(db, "otherr999", 9);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM data WHERE key='BEST_SCORE';", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "31");
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// Opens the folder's data.db in a child whose standard error joins its output, and runs the body
// on the store.
template <class Body> ChildResult openSaying(const std::string& folder, Body body)
{
    return runInChild(folder,
                      [&]
                      {
                          joinStandardError();
                          kiln::KLFileUtilsIOS::setWritablePath(folder);
                          UserDataStorage store;
                          store.init("data.db", kPassword);
                          return body(store);
                      });
}

// A file the store cannot open for another reason is not its to move.
TEST(UserDataStorageTest, ALockedFileIsLeftWhereItIs)
{
    const std::string folder = makeTempFolder();
    makeDatabase(folder + "data.db", kPassword);
    sqlite3* holder = nullptr;
    sqlite3_open((folder + "data.db").c_str(), &holder);
    sqlite3_key(holder, kPassword, 9);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    const ChildResult result = openSaying(folder,
                                          [](UserDataStorage& store)
                                          {
                                              CHILD_CHECK(store.getItem("BEST_SCORE") == nullptr);
                                              return 0;
                                          });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "orlune: cannot open the saved data " + folder + "data.db: the scores will not be kept\n");
    EXPECT_TRUE(filesSetAside(folder).empty());
    sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
}

// The key's text in the folder's data.db as a later run reads it, through a connection of its
// own: "<none>" when no row has the key.
std::string storedValue(const std::string& folder, const char* key)
{
    sqlite3* db = nullptr;
    sqlite3_open((folder + "data.db").c_str(), &db);
    sqlite3_key(db, kPassword, 9);
    sqlite3_stmt* stmt = nullptr;
    std::string value = "<error>";
    if (sqlite3_prepare_v2(db, "SELECT value FROM data WHERE key=?;", -1, &stmt, nullptr) == SQLITE_OK)
    {
        sqlite3_bind_text(stmt, 1, key, -1, SQLITE_TRANSIENT);
        const int step = sqlite3_step(stmt);
        if (step == SQLITE_ROW)
        {
            value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        else if (step == SQLITE_DONE)
        {
            value = "<none>";
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
}

struct Stored
{
    const char* key;
    const char* value;
};

void expectStored(const std::string& folder, std::initializer_list<Stored> expected, const char* scenario)
{
    for (const Stored& s : expected)
    {
        EXPECT_EQ(storedValue(folder, s.key), s.value) << scenario << ": " << s.key;
    }
}

TEST(UserDataStorageTest, GroupsNestAndTheOutermostCommitStoresTheWholeGroup)
{
    const std::string folder = makeTempFolder();
    const ChildResult result = runInChild(folder,
                                          [&]
                                          {
                                              kiln::KLFileUtilsIOS::setWritablePath(folder);
                                              UserDataStorage store;
                                              store.init("data.db", kPassword);
                                              store.beginTransaction();
                                              store.setItem("BEST_SCORE", "12");
                                              store.beginTransaction();
                                              store.setItem("BEST_COUNT", "3");
                                              const bool inner = store.commitTransaction();
                                              // Only the outermost commit reaches the file.
                                              CHILD_CHECK(storedValue(folder, "BEST_COUNT") == "<none>");
                                              store.setItem("game_num", "9");
                                              const bool outer = store.commitTransaction();
                                              const bool unmatched = store.commitTransaction();
                                              printf("commits: %d %d %d\n", inner, outer, unmatched);
                                              // A plain write after the group is stored on its own.
                                              store.setItem("SOUND", "1");
                                              return 0;
                                          });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "commits: 1 1 0\n");
    expectStored(folder, {{"BEST_SCORE", "12"}, {"BEST_COUNT", "3"}, {"game_num", "9"}, {"SOUND", "1"}}, "nested");
}

// A group is stored whole or not at all, however deep the write that failed or the commit
// that never came.
TEST(UserDataStorageTest, AFailedWriteOrAMissingOuterCommitLosesTheWholeNestedGroup)
{
    const std::string folder = makeTempFolder();
    makeDatabase(folder + "data.db", kPassword);
    sqlite3* db = nullptr;
    sqlite3_open((folder + "data.db").c_str(), &db);
    sqlite3_key(db, kPassword, 9);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON data WHEN NEW.value='refused' "
                           "BEGIN SELECT RAISE(ABORT,'refused'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    const ChildResult failed = runInChild(folder,
                                          [&]
                                          {
                                              // The two streams' lines in the order written.
                                              setvbuf(stdout, nullptr, _IONBF, 0);
                                              joinStandardError();
                                              kiln::KLFileUtilsIOS::setWritablePath(folder);
                                              UserDataStorage store;
                                              store.init("data.db", kPassword);
                                              store.beginTransaction();
                                              store.setItem("BEST_SCORE", "40");
                                              store.beginTransaction();
                                              store.setItem("BEST_COUNT", "refused");
                                              store.commitTransaction();
                                              store.setItem("game_num", "9");
                                              CHILD_CHECK(!store.commitTransaction());
                                              store.setItem("SOUND", "1");
                                              return 0;
                                          });
    EXPECT_EQ(failed.exitCode, 0);
    // The refused write, said once by the store and once to the player; the outer write that is
    // no longer attempted adds nothing. The failed save once went unsaid on standard error.
    EXPECT_EQ(failed.output, "Error in localStorage.setItem()\norlune: cannot write the saved data " + folder +
                                 "data.db: the scores are not being kept\n");
    expectStored(folder, {{"BEST_SCORE", "31"}, {"BEST_COUNT", "<none>"}, {"game_num", "<none>"}, {"SOUND", "1"}},
                 "failed write");

    // The process ends between the inner and the outer commit.
    const ChildResult unfinished = runInChild(folder,
                                              [&]
                                              {
                                                  kiln::KLFileUtilsIOS::setWritablePath(folder);
                                                  UserDataStorage store;
                                                  store.init("data.db", kPassword);
                                                  store.beginTransaction();
                                                  store.setItem("BEST_SCORE", "50");
                                                  store.beginTransaction();
                                                  store.setItem("BEST_COUNT", "5");
                                                  CHILD_CHECK(store.commitTransaction());
                                                  return 0;
                                              });
    EXPECT_EQ(unfinished.exitCode, 0);
    EXPECT_EQ(unfinished.output, "");
    expectStored(folder, {{"BEST_SCORE", "31"}, {"BEST_COUNT", "<none>"}}, "unfinished");
}

struct MakingCase
{
    const char* name;
    // How long the other copy holds the file's write lock as it makes the file.
    useconds_t heldMicroseconds;
    // What a later run then reads and what this copy said; "@/" stands for the test's folder.
    const char* outcome;
};

// Another copy of the game makes the empty data.db its database and holds the file's write lock
// while it does, longer than a save waits (on a busy machine it derives its key meanwhile). This
// copy waits for it and keeps its own save beside the other's game; a lock that outlasts its wait
// leaves it saying that it keeps no score. It never sets the file aside: a lock held 7.5 s once
// made it take the other's new file for unreadable, move it aside and start another, so that the
// copy that made it saved nothing more.
TEST(UserDataStorageTest, TheFileASecondCopyIsMakingIsWaitedForAndNeverSetAside)
{
    const MakingCase cases[] = {
        {"held 7.5 s", 7500 * 1000, "game_num=1 BEST_SCORE=12; said: "},
        {"held past the wait", 12 * 1000 * 1000,
         "game_num=1 BEST_SCORE=<none>; said: orlune: cannot open the saved data @/data.db: the scores will not be "
         "kept\n"},
    };
    for (const MakingCase& c : cases)
    {
        const std::string folder = makeTempFolder();
        writeFile(folder + "data.db", "");
        const pid_t other =
            holdWriteLock(folder + "data.db", kPassword,
                          "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT);INSERT INTO data VALUES('game_num','1');",
                          c.heldMicroseconds);
        ASSERT_GT(other, 0) << c.name;
        const ChildResult result = openSaying(folder,
                                              [](UserDataStorage& store)
                                              {
                                                  store.setItem("BEST_SCORE", "12");
                                                  return 0;
                                              });
        EXPECT_TRUE(endedWell(other)) << c.name;
        EXPECT_EQ(result.exitCode, 0) << c.name;
        EXPECT_EQ("game_num=" + storedValue(folder, "game_num") + " BEST_SCORE=" + storedValue(folder, "BEST_SCORE") +
                      "; said: " + result.output,
                  inFolder(c.outcome, folder))
            << c.name;
        EXPECT_TRUE(filesSetAside(folder).empty()) << c.name;
    }
}

// Whether a program waits for the lock that another holds on the whole file of this inode.
bool aLockIsAwaited(ino_t inode)
{
    const std::string locks = readWholeFile("/proc/locks");
    const std::string entry = ":" + std::to_string(inode) + " ";
    for (std::size_t at = locks.find("-> FLOCK"); at != std::string::npos; at = locks.find("-> FLOCK", at + 1))
    {
        if (locks.substr(at, locks.find('\n', at) - at).find(entry) != std::string::npos)
        {
            return true;
        }
    }
    return false;
}

// Another copy of the game that found the damaged data.db unreadable too, setting it aside: a
// program that holds the file's lock, as a copy does while it moves the file, until a program
// waits for that lock, and then moves the file to `aside` and ends. It ends with 1 when data.db
// leaves its place before then, or when no program comes to wait within 30 seconds. Returns once
// the lock is taken, with that program's id.
pid_t setAsideHoldingTheLock(const std::string& folder, const std::string& aside)
{
    int ready[2];
    if (pipe(ready) != 0)
    {
        return -1;
    }
    const pid_t other = fork();
    if (other == 0)
    {
        const std::string path = folder + "data.db";
        const int fd = open(path.c_str(), O_RDONLY);
        struct stat file;
        const bool locked = fd >= 0 && flock(fd, LOCK_EX) == 0 && fstat(fd, &file) == 0;
        if (write(ready[1], "y", 1) != 1 || !locked)
        {
            _exit(1);
        }
        for (int waited = 0; waited < 30000 && !aLockIsAwaited(file.st_ino); ++waited)
        {
            struct stat named;
            if (stat(path.c_str(), &named) != 0 || named.st_ino != file.st_ino)
            {
                _exit(1);
            }
            usleep(1000);
        }
        _exit(aLockIsAwaited(file.st_ino) && link(path.c_str(), (folder + aside).c_str()) == 0 &&
                      unlink(path.c_str()) == 0
                  ? 0
                  : 1);
    }
    close(ready[1]);
    char sign = 0;
    const bool locked = read(ready[0], &sign, 1) == 1;
    close(ready[0]);
    return locked ? other : -1;
}

// Two copies launched together find the same damaged data.db unreadable, and the other copy sets
// it aside first, holding the file's lock meanwhile: this copy waits for that lock rather than
// move the file itself, then finds data.db gone and starts the fresh store, saying nothing. The
// file is set aside once, and kept whole. Had this copy checked that data.db was still the file it
// found unreadable without waiting for the lock, the other copy could have put its fresh file in
// place between the check and the move, and this copy would have moved that one.
TEST(UserDataStorageTest, ADamagedFileThatASecondCopyIsSettingAsideIsLeftToIt)
{
    const std::string folder = makeTempFolder();
    kDamages[1].make(folder);
    const std::string damaged = readWholeFile(folder + "data.db");
    const char aside[] = "data.db.unreadable-20260101-000000";
    const pid_t other = setAsideHoldingTheLock(folder, aside);
    ASSERT_GT(other, 0);
    const ChildResult result = openSaying(folder,
                                          [](UserDataStorage& store)
                                          {
                                              store.setItem("BEST_SCORE", "12");
                                              return 0;
                                          });
    EXPECT_TRUE(endedWell(other));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ("BEST_SCORE=" + storedValue(folder, "BEST_SCORE") + "; said: " + result.output, "BEST_SCORE=12; said: ");
    EXPECT_EQ(filesSetAside(folder), std::vector<std::string>{aside});
    EXPECT_TRUE(readWholeFile(folder + aside) == damaged) << "the damaged file is not kept whole";
}

} // namespace

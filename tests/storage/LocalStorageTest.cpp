#include "extensions/LocalStorage/LocalStorage.h"

#include "tests/common/ChildProcess.h"
#include "tests/common/LockHolderSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sqlcipher/sqlite3.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

const char kKey[] = "kestrl271";
const int kKeyLength = 9;

// How many descriptors of this process have the file open.
int openDescriptorsOf(const std::string& path)
{
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dirent* entry = readdir(dir))
    {
        char target[4096] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (readlink(link.c_str(), target, sizeof(target) - 1) > 0 && path == target)
        {
            ++count;
        }
    }
    closedir(dir);
    return count;
}

// Opens the file with its own connection, as another program would.
sqlite3* openDirect(const std::string& path, const char* key)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    if (key)
    {
        sqlite3_key(db, key, static_cast<int>(strlen(key)));
    }
    return db;
}

std::string readValue(sqlite3* db, const char* key)
{
    sqlite3_stmt* stmt = nullptr;
    std::string value = "<error>";
    if (sqlite3_prepare_v2(db, "SELECT value FROM data WHERE key=?;", -1, &stmt, nullptr) == SQLITE_OK)
    {
        sqlite3_bind_text(stmt, 1, key, -1, SQLITE_TRANSIENT);
        const int step = sqlite3_step(stmt);
        value = step == SQLITE_ROW ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                                   : (step == SQLITE_DONE ? "<none>" : "<error>");
    }
    sqlite3_finalize(stmt);
    return value;
}

// Makes the table refuse the inserts that `when` (a WHEN clause) picks, or every one when empty.
bool refuseInserts(sqlite3* db, const std::string& when)
{
    const std::string sql =
        "CREATE TRIGGER refuse BEFORE INSERT ON data " + when + " BEGIN SELECT RAISE(ABORT,'refused'); END;";
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

// No file of this process may grow past 16 KiB from now on, as on a full disk.
bool keepFilesSmall()
{
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{16384, 16384};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

TEST(LocalStorageTest, KeyIsRequiredAndANullPathOpensAMemoryDatabaseOnce)
{
    const std::string folder = makeTempFolder();
    const ChildResult result = runInChild(folder,
                                          [&]
                                          {
                                              const std::string path = folder + "never.db";
                                              CHILD_CHECK(!localStorageInit(path.c_str(), kKey, 0));
                                              CHILD_CHECK(!localStorageInit(path.c_str(), nullptr, 9));
                                              CHILD_CHECK(access(path.c_str(), F_OK) != 0);
                                              CHILD_CHECK(localStorageInit(nullptr, kKey, kKeyLength));
                                              // Already open: a second init succeeds and touches no file.
                                              CHILD_CHECK(localStorageInit(path.c_str(), "other", 5));
                                              CHILD_CHECK(access(path.c_str(), F_OK) != 0);
                                              CHILD_CHECK(localStorageGetItem("missing") == nullptr);
                                              localStorageSetItem("game_num", "5");
                                              localStorageSetItem("game_num", "6");
                                              CHILD_CHECK(localStorageGetItem("game_num") != nullptr);
                                              CHILD_CHECK(strcmp(localStorageGetItem("game_num"), "6") == 0);
                                              localStorageSetItem("SOUND", "");
                                              CHILD_CHECK(strcmp(localStorageGetItem("SOUND"), "") == 0);
                                              return 0;
                                          });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "");
}

TEST(LocalStorageTest, FirstLaunchCreatesAFileThatIsNotReadableAsPlainSQLite)
{
    const std::string folder = makeTempFolder();
    const std::string path = folder + "data.db";
    const ChildResult first = runInChild(folder,
                                         [&]
                                         {
                                             CHILD_CHECK(localStorageInit(path.c_str(), kKey, kKeyLength));
                                             CHILD_CHECK(localStorageGetItem("BEST_SCORE") == nullptr);
                                             localStorageSetItem("BEST_SCORE", "12");
                                             return 0;
                                         });
    ASSERT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.output, "");

    const std::string bytes = readWholeFile(path);
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_NE(bytes.compare(0, 16, std::string("SQLite format 3\0", 16)), 0);
    EXPECT_EQ(bytes.find("BEST_SCORE"), std::string::npos);

    sqlite3* plain = openDirect(path, nullptr);
    EXPECT_NE(sqlite3_exec(plain, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(plain);
    sqlite3* keyed = openDirect(path, kKey);
    EXPECT_EQ(readValue(keyed, "BEST_SCORE"), "12");
    sqlite3_close(keyed);

    // A later run with the same key finds the value.
    const ChildResult second = runInChild(folder,
                                          [&]
                                          {
                                              CHILD_CHECK(localStorageInit(path.c_str(), kKey, kKeyLength));
                                              CHILD_CHECK(strcmp(localStorageGetItem("BEST_SCORE"), "12") == 0);
                                              return 0;
                                          });
    EXPECT_EQ(second.exitCode, 0);
}

// Waits for a file of the name to appear in the watched folder; false after 10 seconds without.
bool waitForFile(int watch, const char* name)
{
    alignas(inotify_event) char events[4096];
    pollfd ready{watch, POLLIN, 0};
    while (poll(&ready, 1, 10 * 1000) == 1)
    {
        const ssize_t length = read(watch, events, sizeof(events));
        for (ssize_t at = 0; at < length;)
        {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(events + at);
            if (event->len > 0 && strcmp(event->name, name) == 0)
            {
                return true;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return false;
}

// A program that opens the database the moment it appears, as a second copy of the game launched
// at the same time does, finds it whole and reads what the first one stores. The file once
// appeared empty and got its encryption salt at the first commit; a program that opened it
// before then took a salt of its own and could never read it.
TEST(LocalStorageTest, AFirstFileAppearsWholeToAProgramThatOpensItAtOnce)
{
    const int kRounds = 3;
    int failed = 0;
    std::string first;
    for (int round = 0; round < kRounds; ++round)
    {
        const std::string folder = makeTempFolder();
        const std::string path = folder + "data.db";
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
        const pid_t maker = fork();
        if (maker == 0)
        {
            const bool stored =
                localStorageInit(path.c_str(), kKey, kKeyLength) && localStorageSetItem("BEST_SCORE", "3");
            _exit(stored ? 0 : 1);
        }
        ASSERT_TRUE(waitForFile(watch, "data.db"));
        close(watch);
        sqlite3* other = openDirect(path, kKey);
        sqlite3_busy_timeout(other, 10 * 1000);
        const int opened = sqlite3_exec(other, "SELECT count(*) FROM data;", nullptr, nullptr, nullptr);
        const std::string error = sqlite3_errmsg(other);
        EXPECT_TRUE(endedWell(maker));
        const std::string read = readValue(other, "BEST_SCORE");
        sqlite3_close(other);
        if (opened != SQLITE_OK || read != "3")
        {
            ++failed;
            first = first.empty() ? error + ", read " + read : first;
        }
    }
    EXPECT_EQ(failed, 0) << "of " << kRounds << " rounds; first: " << first;
}

// Another program (a second copy of the game launched at the same time) is making the empty
// data.db its database and holds the file's write lock longer than a save waits, as it does on a
// busy machine while it derives its key for the first page: the store opens the file once that
// program has committed, and reads what it stored. It once gave up with the lock still held, and
// the game kept no score.
TEST(LocalStorageTest, AnEmptyFileAnotherProgramIsMakingIsOpenedOnceMade)
{
    const std::string folder = makeTempFolder();
    const std::string path = folder + "data.db";
    close(open(path.c_str(), O_WRONLY | O_CREAT, 0644));
    const pid_t maker = holdWriteLock(
        path, kKey, "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT);INSERT INTO data VALUES('BEST_SCORE','7');",
        3 * 1000 * 1000);
    ASSERT_GT(maker, 0);
    const ChildResult result = runInChild(folder,
                                          [&]
                                          {
                                              CHILD_CHECK(localStorageInit(path.c_str(), kKey, kKeyLength));
                                              CHILD_CHECK(localStorageGetItem("BEST_SCORE") != nullptr &&
                                                          strcmp(localStorageGetItem("BEST_SCORE"), "7") == 0);
                                              return 0;
                                          });
    EXPECT_TRUE(endedWell(maker));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "");
}

TEST(LocalStorageTest, WrongKeyOrForeignFileFailsAndKeepsNothingOpen)
{
    const std::string folder = makeTempFolder();
    const std::string path = folder + "data.db";
    ASSERT_EQ(runInChild(folder, [&] { return localStorageInit(path.c_str(), kKey, kKeyLength) ? 0 : 1; }).exitCode, 0);
    const std::string text = folder + "notes.txt";
    FILE* f = fopen(text.c_str(), "w");
    fputs("these are not database pages, just a few words of text that fill more than one header\n", f);
    fclose(f);

    for (const std::string& target : {path, text})
    {
        const ChildResult result = runInChild(folder,
                                              [&]
                                              {
                                                  CHILD_CHECK(!localStorageInit(target.c_str(), "wrongg000", 9));
                                                  CHILD_CHECK(openDescriptorsOf(target) == 0);
                                                  // Still uninitialised: the right key for the database opens it now.
                                                  if (target == path)
                                                  {
                                                      CHILD_CHECK(localStorageInit(target.c_str(), kKey, kKeyLength));
                                                  }
                                                  return 0;
                                              });
        EXPECT_EQ(result.exitCode, 0) << target;
        EXPECT_EQ(result.output, "") << target;
    }
}

// The child's standard error goes to err.txt in the folder, unbuffered as ever.
void standardErrorToFile(const std::string& folder)
{
    const int fd = open((folder + "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
}

TEST(LocalStorageTest, FailedWriteReportsAndKeepsTheOldRow)
{
    const std::string folder = makeTempFolder();
    const std::string path = folder + "data.db";
    const ChildResult result = runInChild(folder,
                                          [&]
                                          {
                                              standardErrorToFile(folder);
                                              CHILD_CHECK(localStorageInit(path.c_str(), kKey, kKeyLength));
                                              localStorageSetItem("BEST_SCORE", "old");
                                              // The file may not grow: a large value cannot be written.
                                              CHILD_CHECK(keepFilesSmall());
                                              localStorageSetItem("BEST_SCORE", std::string(64 * 1024, 'x').c_str());
                                              CHILD_CHECK(strcmp(localStorageGetItem("BEST_SCORE"), "old") == 0);
                                              return 0;
                                          });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(readWholeFile(folder + "err.txt"), "Error in localStorage.setItem()\n");
}

TEST(LocalStorageTest, AGroupOfWritesIsStoredWholeOrNotAtAll)
{
    const std::string folder = makeTempFolder();
    const std::string path = folder + "data.db";
    const ChildResult result =
        runInChild(folder,
                   [&]
                   {
                       standardErrorToFile(folder);
                       CHILD_CHECK(localStorageInit(path.c_str(), kKey, kKeyLength));
                       // A commit without a group, and a group inside a group, are refused.
                       CHILD_CHECK(!localStorageCommitTransaction());
                       CHILD_CHECK(localStorageBeginTransaction());
                       CHILD_CHECK(!localStorageBeginTransaction());
                       localStorageSetItem("BEST_SCORE", "12");
                       localStorageSetItem("BEST_COUNT", "3");
                       CHILD_CHECK(localStorageCommitTransaction());
                       sqlite3* other = openDirect(path, kKey);
                       CHILD_CHECK(readValue(other, "BEST_SCORE") == "12" && readValue(other, "BEST_COUNT") == "3");

                       // The second write of a group is refused: the first is undone and the third not made.
                       CHILD_CHECK(refuseInserts(other, "WHEN NEW.value='refused'"));
                       CHILD_CHECK(localStorageBeginTransaction());
                       localStorageSetItem("BEST_SCORE", "13");
                       localStorageSetItem("BEST_COUNT", "refused");
                       localStorageSetItem("game_num", "9");
                       CHILD_CHECK(!localStorageCommitTransaction());
                       CHILD_CHECK(strcmp(localStorageGetItem("BEST_SCORE"), "12") == 0);
                       CHILD_CHECK(strcmp(localStorageGetItem("BEST_COUNT"), "3") == 0);
                       CHILD_CHECK(localStorageGetItem("game_num") == nullptr);
                       CHILD_CHECK(readValue(other, "BEST_SCORE") == "12" && readValue(other, "game_num") == "<none>");
                       printf("--\n");

                       // The writes reach the file only at the commit, which fails when the file may not
                       // grow: again nothing of the group is kept.
                       CHILD_CHECK(keepFilesSmall());
                       CHILD_CHECK(localStorageBeginTransaction());
                       localStorageSetItem("BEST_SCORE", "13");
                       localStorageSetItem("BEST_COUNT", std::string(64 * 1024, '4').c_str());
                       CHILD_CHECK(!localStorageCommitTransaction());
                       CHILD_CHECK(strcmp(localStorageGetItem("BEST_SCORE"), "12") == 0);
                       CHILD_CHECK(readValue(other, "BEST_SCORE") == "12" && readValue(other, "BEST_COUNT") == "3");
                       printf("--\n");

                       // The next group is stored as usual.
                       CHILD_CHECK(localStorageBeginTransaction());
                       localStorageSetItem("BEST_SCORE", "13");
                       localStorageSetItem("BEST_COUNT", "4");
                       CHILD_CHECK(localStorageCommitTransaction());
                       CHILD_CHECK(readValue(other, "BEST_SCORE") == "13" && readValue(other, "BEST_COUNT") == "4");
                       sqlite3_close(other);
                       return 0;
                   });
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "--\n--\n");
    // The refused write, the one not attempted after it and the failed commit are said once.
    EXPECT_EQ(readWholeFile(folder + "err.txt"), "Error in localStorage.setItem()\n");
}

// A store that fails once mostly goes on failing (a full disk, a damaged file): each of its
// messages is said once, on standard error. Every failed call once printed its line on
// standard output, twenty in a game on a full disk.
TEST(LocalStorageTest, EachFailureIsSaidOnceOnStandardError)
{
    const std::string folder = makeTempFolder();
    const std::string path = folder + "data.db";
    const ChildResult result =
        runInChild(folder,
                   [&]
                   {
                       standardErrorToFile(folder);
                       CHILD_CHECK(localStorageInit(path.c_str(), kKey, kKeyLength));
                       sqlite3* other = openDirect(path, kKey);
                       CHILD_CHECK(refuseInserts(other, ""));
                       for (int i = 0; i < 3; ++i)
                       {
                           CHILD_CHECK(!localStorageSetItem("BEST_SCORE", "3"));
                       }
                       CHILD_CHECK(localStorageBeginTransaction());
                       localStorageSetItem("BEST_SCORE", "3");
                       CHILD_CHECK(!localStorageCommitTransaction());
                       // Every read fails once the table is gone.
                       CHILD_CHECK(sqlite3_exec(other, "DROP TABLE data;", nullptr, nullptr, nullptr) == SQLITE_OK);
                       sqlite3_close(other);
                       for (int i = 0; i < 3; ++i)
                       {
                           CHILD_CHECK(localStorageGetItem("BEST_SCORE") == nullptr);
                       }
                       return 0;
                   });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(readWholeFile(folder + "err.txt"), "Error in localStorage.setItem()\nError in localStorage.getItem()\n");
}

// Another program (a second copy of the game) holds the file's write lock for a moment: the
// store waits for it instead of losing the save. A group of writes that began by reading, as the
// game's saves do, once failed at once; so did a plain write.
TEST(LocalStorageTest, AWriteWaitsForAnotherProgramsBriefLock)
{
    const std::string folder = makeTempFolder();
    const std::string path = folder + "data.db";
    sqlite3* db = openDirect(path, kKey);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    for (const bool group : {true, false})
    {
        // Holds the write lock, with a write of its own, for half a second. Like a second copy of
        // the game, its commit waits for the store's reads to end (slow ones, under a sanitizer,
        // where deciphering the first page takes seconds).
        const pid_t holder = holdWriteLock(path, kKey, "REPLACE INTO data VALUES('game_num','8');", 500 * 1000);
        ASSERT_GT(holder, 0);
        const ChildResult result = runInChild(folder,
                                              [&]
                                              {
                                                  CHILD_CHECK(localStorageInit(path.c_str(), kKey, kKeyLength));
                                                  if (!group)
                                                  {
                                                      localStorageSetItem("BEST_SCORE", "21");
                                                      return 0;
                                                  }
                                                  CHILD_CHECK(localStorageBeginTransaction());
                                                  localStorageGetItem("BEST_SCORE");
                                                  localStorageSetItem("BEST_SCORE", "20");
                                                  CHILD_CHECK(localStorageCommitTransaction());
                                                  return 0;
                                              });
        EXPECT_TRUE(endedWell(holder)) << group;
        EXPECT_EQ(result.exitCode, 0) << group;
        EXPECT_EQ(result.output, "") << group;
        sqlite3* check = openDirect(path, kKey);
        EXPECT_EQ(readValue(check, "BEST_SCORE"), group ? "20" : "21");
        EXPECT_EQ(readValue(check, "game_num"), "8");
        sqlite3_close(check);
    }
}

// Between its calls the store holds no lock on the file, not even after a read: a second copy
// of the game that has read its best score and sits on its start screen once kept every other
// program from ever storing anything.
TEST(LocalStorageTest, AReadLeavesTheFileUnlocked)
{
    const std::string folder = makeTempFolder();
    const std::string path = folder + "data.db";
    const ChildResult result = runInChild(folder,
                                          [&]
                                          {
                                              CHILD_CHECK(localStorageInit(path.c_str(), kKey, kKeyLength));
                                              localStorageSetItem("BEST_SCORE", "3");
                                              const char* read = localStorageGetItem("BEST_SCORE");
                                              CHILD_CHECK(read != nullptr && strcmp(read, "3") == 0);
                                              // A connection of its own, as another program has: it does not wait.
                                              sqlite3* other = openDirect(path, kKey);
                                              const int stored =
                                                  sqlite3_exec(other, "REPLACE INTO data VALUES('BEST_SCORE','4');",
                                                               nullptr, nullptr, nullptr);
                                              sqlite3_close(other);
                                              printf("other program's write: %s\n", sqlite3_errstr(stored));
                                              // The text read stays as it was until the next call.
                                              CHILD_CHECK(strcmp(read, "3") == 0);
                                              CHILD_CHECK(strcmp(localStorageGetItem("BEST_SCORE"), "4") == 0);
                                              return 0;
                                          });
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "other program's write: not an error\n");
}

struct DamagedFile
{
    const char* name;
    // Makes the file at the path from a good database (already there, made with kKey).
    void (*damage)(const std::string& path);
    bool unreadable;
};

void cutToHalf(const std::string& path)
{
    const std::string bytes = readWholeFile(path);
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(bytes.size() / 2)), 0);
}

void cutInsideTheFirstPage(const std::string& path)
{
    ASSERT_EQ(truncate(path.c_str(), 1000), 0);
}

void overwriteAPageInTheMiddle(const std::string& path)
{
    const std::string bytes = readWholeFile(path);
    ASSERT_GT(bytes.size(), 8192u);
    FILE* f = fopen(path.c_str(), "r+b");
    fseek(f, static_cast<long>(bytes.size() / 2), SEEK_SET);
    for (int i = 0; i < 64; ++i)
    {
        fputc(i * 37 + 11, f);
    }
    fclose(f);
}

void replaceWithRandomBytes(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "wb");
    unsigned state = 12345;
    for (int i = 0; i < 4096; ++i)
    {
        state = state * 1103515245u + 12345u;
        fputc(static_cast<int>(state >> 16) & 0xff, f);
    }
    fclose(f);
}

void replaceWithPlainSQLite(const std::string& path)
{
    unlink(path.c_str());
    sqlite3* db = openDirect(path, nullptr);
    sqlite3_exec(db, "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT);INSERT INTO data VALUES('BEST_SCORE','7');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void encipherWithAnotherKey(const std::string& path)
{
    unlink(path.c_str());
    sqlite3* db = openDirect(path, "otherr999");
    sqlite3_exec(db, "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT);INSERT INTO data VALUES('BEST_SCORE','7');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

void makeEmpty(const std::string& path)
{
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
}

TEST(LocalStorageTest, DamagedForeignOrOtherKeyFilesAreToldApartFromOtherFailures)
{
    const DamagedFile cases[] = {
        {"cut to half", cutToHalf, true},
        {"cut inside the first page", cutInsideTheFirstPage, true},
        {"a page overwritten", overwriteAPageInTheMiddle, true},
        {"random bytes", replaceWithRandomBytes, true},
        {"plain SQLite", replaceWithPlainSQLite, true},
        {"another key", encipherWithAnotherKey, true},
        // An empty file is a new database.
        {"empty", makeEmpty, false},
    };
    for (const DamagedFile& c : cases)
    {
        const std::string folder = makeTempFolder();
        const std::string path = folder + "data.db";
        sqlite3* db = openDirect(path, kKey);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT);", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Enough rows for the table to spread over many pages.
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        for (int i = 0; i < 300; ++i)
        {
            const std::string row =
                "INSERT INTO data VALUES('k" + std::to_string(i) + "','" + std::string(100, 'v') + "');";
            sqlite3_exec(db, row.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        c.damage(path);
        const ChildResult result = runInChild(folder,
                                              [&]
                                              {
                                                  const bool opened = localStorageInit(path.c_str(), kKey, kKeyLength);
                                                  CHILD_CHECK(opened != c.unreadable);
                                                  CHILD_CHECK(localStorageUnreadable() == c.unreadable);
                                                  return 0;
                                              });
        EXPECT_EQ(result.exitCode, 0) << c.name;
        EXPECT_EQ(result.output, "") << c.name;
    }
    // A file that cannot be opened at all, or one another program holds locked, fails in
    // another way: a later try may pass.
    const std::string folder = makeTempFolder();
    const std::string path = folder + "data.db";
    sqlite3* holder = openDirect(path, kKey);
    ASSERT_EQ(sqlite3_exec(holder, "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT);BEGIN EXCLUSIVE;", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    const ChildResult result = runInChild(folder,
                                          [&]
                                          {
                                              const std::string missing = folder + "no/such/folder/data.db";
                                              CHILD_CHECK(!localStorageInit(missing.c_str(), kKey, kKeyLength));
                                              CHILD_CHECK(!localStorageUnreadable());
                                              CHILD_CHECK(!localStorageInit(path.c_str(), kKey, kKeyLength));
                                              CHILD_CHECK(!localStorageUnreadable());
                                              return 0;
                                          });
    EXPECT_EQ(result.exitCode, 0);
    sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
}

TEST(LocalStorageTest, AProcessKilledWhileSavingLeavesTheOldOrTheNewValues)
{
    const std::string folder = makeTempFolder();
    const std::string path = folder + "data.db";
    for (int round = 1; round <= 3; ++round)
    {
        const long base = round * 1000000L;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        if (pid == 0)
        {
            close(fds[0]);
            if (!localStorageInit(path.c_str(), kKey, kKeyLength))
            {
                _exit(1);
            }
            // Announce each value before saving it, as the game saves two keys in a row.
            for (long n = base;; ++n)
            {
                if (write(fds[1], &n, sizeof(n)) != sizeof(n))
                {
                    _exit(2);
                }
                localStorageSetItem("BEST_SCORE", std::to_string(n).c_str());
                localStorageSetItem("game_num", std::to_string(n).c_str());
            }
        }
        close(fds[1]);
        long last = -1;
        long announced = 0;
        while (announced < 20 + round * 7 && read(fds[0], &last, sizeof(last)) == sizeof(last))
        {
            ++announced;
        }
        usleep(1000 * round);
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        while (read(fds[0], &last, sizeof(last)) == sizeof(last))
        {
        }
        close(fds[0]);
        ASSERT_GE(last, base + 19);

        sqlite3* db = openDirect(path, kKey);
        sqlite3_stmt* check = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check;", -1, &check, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
        const long best = std::stol(readValue(db, "BEST_SCORE"));
        const long games = std::stol(readValue(db, "game_num"));
        sqlite3_close(db);
        // Either the last announced pair was not begun, half saved, or saved whole.
        const std::vector<std::pair<long, long>> allowed = {{last - 1, last - 1}, {last, last - 1}, {last, last}};
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), std::make_pair(best, games)), allowed.end())
            << "round " << round << ": last " << last << ", saved " << best << "/" << games;
    }
}

} // namespace

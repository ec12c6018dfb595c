#include "Classes/UserDataStorage.h"

#include "kiln/platform/linux/KLFileUtilsIOS.h"
#include "tests/common/ChildProcess.h"

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include <cstring>
#include <string>

namespace
{

const char kPassword[] = "orlune417";

struct StoreCase
{
    const char* name;
    const char* fileName;
    const char* password;
    const char* message;
};

TEST(UserDataStorageTest, BadArgumentsOrPasswordLeaveTheStoreClosed)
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
        {"empty password", "data.db", "", "Kiln: open db file error!\n"},
        {"wrong password", "data.db", "wrongg000", "Kiln: open db file error!\n"},
    };
    for (const StoreCase& c : cases)
    {
        const ChildResult result = runInChild(folder,
                                              [&]
                                              {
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
        EXPECT_EQ(result.output, c.message) << c.name;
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

} // namespace

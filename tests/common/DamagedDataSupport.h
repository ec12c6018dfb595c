#pragma once
// Saved data as programs other than the game leave it, and what the game sets aside, for the tests
// that link SQLCipher.

#include "tests/common/ChildProcess.h"

#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Writes bytes that no program takes for a database, the same in every run.
inline void writeScrambledBytes(const std::string& path, std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        bytes[i] = static_cast<char>((i * 7919 + 13) % 251);
    }
    writeFile(path, bytes);
}

// Keys the file with the password (none: not enciphered) and stores one pair, as another build
// of the game would.
inline void makeDatabase(const std::string& path, const char* password)
{
    unlink(path.c_str());
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    if (password != nullptr)
    {
        sqlite3_key(db, password, static_cast<int>(strlen(password)));
    }
    sqlite3_exec(db, "CREATE TABLE data(key TEXT PRIMARY KEY,value TEXT);INSERT INTO data VALUES('BEST_SCORE','31');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Keeps the first half of the file, as a copy cut short leaves it.
inline void cutShort(const std::string& path)
{
    const std::string bytes = readWholeFile(path);
    writeFile(path, bytes.substr(0, bytes.size() / 2));
}

// The databases set aside beside data.db (not their journals), by name.
inline std::vector<std::string> filesSetAside(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        const std::string journal = "-journal";
        const bool isJournal =
            name.size() > journal.size() && name.compare(name.size() - journal.size(), journal.size(), journal) == 0;
        if (name.rfind("data.db.unreadable-", 0) == 0 && !isJournal)
        {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

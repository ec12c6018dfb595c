#include "extensions/LocalStorage/LocalStorage.h"

#include "kiln/base/KLAssert.h"

#include <sqlcipher/sqlite3.h>

#include <cstdio>

namespace
{

sqlite3* _db = nullptr;
sqlite3_stmt* _stmt_select = nullptr;
sqlite3_stmt* _stmt_remove = nullptr;
sqlite3_stmt* _stmt_update = nullptr;
int _initialized = 0;

// Each result code is judged on its own: OR-ing them together lets an error hide behind a
// success code (SQLITE_ERROR | SQLITE_DONE is SQLITE_DONE).
bool createTable()
{
    const char* sql = "CREATE TABLE IF NOT EXISTS data(key TEXT PRIMARY KEY,value TEXT);";
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
    {
        sqlite3_finalize(stmt);
        return false;
    }
    const int stepResult = sqlite3_step(stmt);
    const int finalizeResult = sqlite3_finalize(stmt);
    return stepResult == SQLITE_DONE && finalizeResult == SQLITE_OK;
}

bool prepare(const char* sql, sqlite3_stmt** stmt)
{
    return sqlite3_prepare_v2(_db, sql, -1, stmt, nullptr) == SQLITE_OK;
}

// A failed open leaves nothing behind: a half-open connection would hold the file and its
// memory for the rest of the process while the store is unusable anyway.
void closeAll()
{
    sqlite3_finalize(_stmt_select);
    sqlite3_finalize(_stmt_update);
    sqlite3_finalize(_stmt_remove);
    _stmt_select = _stmt_update = _stmt_remove = nullptr;
    sqlite3_close(_db);
    _db = nullptr;
}

bool openAndPrepare(const char* fullPath, const char* key, int keyLength)
{
    if (sqlite3_open(fullPath ? fullPath : ":memory:", &_db) != SQLITE_OK)
    {
        return false;
    }
    // A wrong key shows up as the first statement failing, so its own result says nothing.
    sqlite3_key(_db, key, keyLength);
    if (!createTable())
    {
        return false;
    }
    return prepare("SELECT value FROM data WHERE key=?;", &_stmt_select) &&
           prepare("REPLACE INTO data (key, value) VALUES (?,?);", &_stmt_update) &&
           prepare("DELETE FROM data WHERE key=?;", &_stmt_remove);
}

} // namespace

bool localStorageInit(const char* fullPath, const char* key, int keyLength)
{
    if (key == nullptr || keyLength <= 0)
    {
        return false;
    }
    if (_initialized)
    {
        return true;
    }
    if (!openAndPrepare(fullPath, key, keyLength))
    {
        closeAll();
        return false;
    }
    _initialized = 1;
    return true;
}

void localStorageSetItem(const char* key, const char* value)
{
    KL_ASSERT(_initialized, "_initialized");
    const bool ok = sqlite3_bind_text(_stmt_update, 1, key, -1, SQLITE_TRANSIENT) == SQLITE_OK &&
                    sqlite3_bind_text(_stmt_update, 2, value, -1, SQLITE_TRANSIENT) == SQLITE_OK &&
                    sqlite3_step(_stmt_update) == SQLITE_DONE;
    // The reset runs whatever happened, so the next write starts from a clean statement.
    const bool resetOk = sqlite3_reset(_stmt_update) == SQLITE_OK;
    if (!ok || !resetOk)
    {
        printf("Error in localStorage.setItem()\n");
    }
}

const char* localStorageGetItem(const char* key)
{
    KL_ASSERT(_initialized, "_initialized");
    // The reset releases the previous result even when it reports that result's failure.
    bool ok = sqlite3_reset(_stmt_select) == SQLITE_OK;
    // Stepping after a failed bind would look up the previous key.
    if (sqlite3_bind_text(_stmt_select, 1, key, -1, SQLITE_TRANSIENT) != SQLITE_OK)
    {
        printf("Error in localStorage.getItem()\n");
        return nullptr;
    }
    const int stepResult = sqlite3_step(_stmt_select);
    ok = ok && (stepResult == SQLITE_ROW || stepResult == SQLITE_DONE);
    if (!ok)
    {
        printf("Error in localStorage.getItem()\n");
    }
    return reinterpret_cast<const char*>(sqlite3_column_text(_stmt_select, 0));
}

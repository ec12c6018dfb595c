#include "extensions/LocalStorage/LocalStorage.h"

#include "kiln/base/KLAssert.h"

#include <fcntl.h>
#include <sqlcipher/sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

sqlite3* _db = nullptr;
sqlite3_stmt* _stmt_select = nullptr;
sqlite3_stmt* _stmt_remove = nullptr;
sqlite3_stmt* _stmt_update = nullptr;
int _initialized = 0;
// The text of the last read, held until the next one.
std::string _readValue;
const int kLockWaitMs = 2000;
// How long an open of a file that holds no database yet waits for the program making it.
const std::chrono::seconds kMakingWait(10);
// The last failed init met a file that is no database the key can read.
bool _unreadable = false;
// That file by device and inode, when the path still named it as it was found unreadable.
bool _unreadableFileKnown = false;
dev_t _unreadableDevice = 0;
ino_t _unreadableInode = 0;
// The last failed open met another program's lock past its wait.
bool _busy = false;
// A group of writes is open; once one of them failed, the rest are not attempted.
bool _inTransaction = false;
bool _transactionFailed = false;

// Whether each failure's message has been said. A store that fails mostly goes on failing (a
// full disk, a read-only or damaged file), and the game saves often: the message is said once
// per process, on standard error, and standard output stays the program's own.
bool _writeFailureSaid = false;
bool _readFailureSaid = false;

void reportFailure(bool& said, const char* message)
{
    if (!said)
    {
        said = true;
        fputs(message, stderr);
    }
}

void reportWriteFailure()
{
    reportFailure(_writeFailureSaid, "Error in localStorage.setItem()\n");
}

void reportReadFailure()
{
    reportFailure(_readFailureSaid, "Error in localStorage.getItem()\n");
}

bool isUnreadable(int code)
{
    code &= 0xff;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

// Each result code is judged on its own: OR-ing them together lets an error hide behind a
// success code (SQLITE_ERROR | SQLITE_DONE is SQLITE_DONE). Returns SQLITE_OK or the failure.
int createTable(sqlite3* db)
{
    const char* sql = "CREATE TABLE IF NOT EXISTS data(key TEXT PRIMARY KEY,value TEXT);";
    sqlite3_stmt* stmt = nullptr;
    const int prepareResult = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (prepareResult != SQLITE_OK)
    {
        sqlite3_finalize(stmt);
        return prepareResult;
    }
    const int stepResult = sqlite3_step(stmt);
    const int finalizeResult = sqlite3_finalize(stmt);
    return stepResult != SQLITE_DONE ? stepResult : finalizeResult;
}

// A file whose first page reads well can still be damaged further on, and then every later
// read or write of the table fails; reading every page once at start-up finds it while the
// file can still be set aside. Returns SQLITE_OK or the failure (SQLITE_CORRUPT for damage).
int checkPages()
{
    sqlite3_stmt* stmt = nullptr;
    int result = sqlite3_prepare_v2(_db, "PRAGMA quick_check;", -1, &stmt, nullptr);
    if (result == SQLITE_OK)
    {
        result = sqlite3_step(stmt);
        if (result == SQLITE_ROW)
        {
            const unsigned char* verdict = sqlite3_column_text(stmt, 0);
            result = verdict != nullptr && strcmp(reinterpret_cast<const char*>(verdict), "ok") == 0 ? SQLITE_OK
                                                                                                     : SQLITE_CORRUPT;
        }
    }
    sqlite3_finalize(stmt);
    return result;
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

bool isMissing(const char* path)
{
    struct stat status;
    return stat(path, &status) != 0 && errno == ENOENT;
}

// Whether the file holds no database yet: missing, or empty as a file is between its creation
// and the first commit into it.
bool isEmptyOrMissing(const char* path)
{
    struct stat status;
    return stat(path, &status) == 0 ? status.st_size == 0 : errno == ENOENT;
}

// An enciphered database's salt is the start of its first page, written at the first commit; a
// connection that opens the file before then takes a salt of its own and can never read what
// the maker commits. So a missing file is made whole under a name of this process's own and
// linked into place, which never replaces a file that another program put there meanwhile (that
// one is kept and used). Where the folder takes no link, the file is made in place as SQLite
// opens it, and a program that opened it empty tries again (localStorageInit).
void makeMissingDatabase(const char* fullPath, const char* key, int keyLength)
{
    std::string making;
    int fd = -1;
    // A name taken is what a process with this number left behind when it was stopped.
    for (int n = 1; n <= 100 && fd < 0; ++n)
    {
        making = std::string(fullPath) + ".new-" + std::to_string(getpid()) + "-" + std::to_string(n);
        fd = open(making.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
        {
            return;
        }
    }
    if (fd < 0)
    {
        return;
    }
    close(fd);
    sqlite3* db = nullptr;
    const bool made = sqlite3_open(making.c_str(), &db) == SQLITE_OK && sqlite3_key(db, key, keyLength) == SQLITE_OK &&
                      createTable(db) == SQLITE_OK;
    sqlite3_close(db);
    if (made)
    {
        link(making.c_str(), fullPath);
    }
    unlink(making.c_str());
}

// Remembers which file the connection found unreadable. The connection reads the file it opened
// whatever the path names since: another program that found the same file unreadable may have set
// it aside and put a fresh one in its place meanwhile. SQLite tells whether the path still names
// the connection's file; as a file set aside never comes back to the path, the file the path named
// just before was that one.
void rememberUnreadableFile(const char* fullPath)
{
    struct stat status;
    int moved = 1;
    _unreadableFileKnown = fullPath != nullptr && stat(fullPath, &status) == 0 &&
                           sqlite3_file_control(_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved == 0;
    _unreadableDevice = _unreadableFileKnown ? status.st_dev : 0;
    _unreadableInode = _unreadableFileKnown ? status.st_ino : 0;
}

// A busy handler that waits for another program's lock until the time it is given.
int waitUntil(void* until, int)
{
    if (std::chrono::steady_clock::now() >= *static_cast<const std::chrono::steady_clock::time_point*>(until))
    {
        return 0;
    }
    sqlite3_sleep(10);
    return 1;
}

// Opens and keys the file. An open given `makingEnds` waits for another program's lock until
// then instead of a save's wait.
bool openAndPrepare(const char* fullPath, const char* key, int keyLength,
                    const std::chrono::steady_clock::time_point* makingEnds)
{
    if (sqlite3_open(fullPath ? fullPath : ":memory:", &_db) != SQLITE_OK)
    {
        return false;
    }
    if (makingEnds != nullptr)
    {
        sqlite3_busy_handler(_db, waitUntil, const_cast<std::chrono::steady_clock::time_point*>(makingEnds));
    }
    else
    {
        sqlite3_busy_timeout(_db, kLockWaitMs);
    }
    // A wrong key shows up as the first statement failing, so its own result says nothing.
    sqlite3_key(_db, key, keyLength);
    int result = createTable(_db);
    if (result == SQLITE_OK)
    {
        result = checkPages();
    }
    // Another program with the file (a second copy of the game) holds its lock only while it
    // saves: a save waits that long rather than fail, and no longer, since the game stands
    // still meanwhile.
    sqlite3_busy_timeout(_db, kLockWaitMs);
    if (result != SQLITE_OK)
    {
        _unreadable = isUnreadable(result);
        _busy = (result & 0xff) == SQLITE_BUSY;
        if (_unreadable)
        {
            rememberUnreadableFile(fullPath);
        }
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
    _unreadable = false;
    _busy = false;
    if (fullPath != nullptr && isMissing(fullPath))
    {
        makeMissingDatabase(fullPath, key, keyLength);
    }
    // A file that is empty as it is keyed is one another program may be making: that program
    // holds the lock while it writes the first page (on a busy machine for seconds, as it derives
    // its key), and what it commits is enciphered with its own salt, which a connection keyed
    // before then never read. So such a connection waits for the lock up to kMakingWait from the
    // first open, and its failure says nothing about the file: the file is opened afresh, and only
    // a connection keyed while the file held data can find it unreadable.
    const auto makingEnds = std::chrono::steady_clock::now() + kMakingWait;
    bool opened = false;
    for (bool again = true; again;)
    {
        // Looked at before the open keys the file, so that an open not counted here surely keyed
        // a file that held data.
        const bool mayKeyEmpty = fullPath != nullptr && isEmptyOrMissing(fullPath);
        opened = openAndPrepare(fullPath, key, keyLength, mayKeyEmpty ? &makingEnds : nullptr);
        // Past the wait, a file that still holds nothing is not opened again; one that the other
        // program made meanwhile is.
        again = !opened && mayKeyEmpty && (_unreadable || _busy) &&
                (std::chrono::steady_clock::now() < makingEnds || !isEmptyOrMissing(fullPath));
        _unreadable = _unreadable && !mayKeyEmpty;
        if (again)
        {
            closeAll();
            _busy = false;
        }
    }
    if (!opened)
    {
        closeAll();
        return false;
    }
    _initialized = 1;
    return true;
}

bool localStorageUnreadable()
{
    return _unreadable;
}

bool localStorageIsUnreadableFile(const struct stat& file)
{
    return _unreadable && _unreadableFileKnown && file.st_dev == _unreadableDevice && file.st_ino == _unreadableInode;
}

bool localStorageSetItem(const char* key, const char* value)
{
    KL_ASSERT(_initialized, "_initialized");
    // After a failed write the group is lost anyway, and SQLite may already have ended its
    // transaction, so a later write would be stored on its own.
    if (_inTransaction && _transactionFailed)
    {
        reportWriteFailure();
        return false;
    }
    const bool ok = sqlite3_bind_text(_stmt_update, 1, key, -1, SQLITE_TRANSIENT) == SQLITE_OK &&
                    sqlite3_bind_text(_stmt_update, 2, value, -1, SQLITE_TRANSIENT) == SQLITE_OK &&
                    sqlite3_step(_stmt_update) == SQLITE_DONE;
    // The reset runs whatever happened, so the next write starts from a clean statement.
    const bool resetOk = sqlite3_reset(_stmt_update) == SQLITE_OK;
    if (!ok || !resetOk)
    {
        _transactionFailed = _inTransaction;
        reportWriteFailure();
        return false;
    }
    return true;
}

bool localStorageBeginTransaction()
{
    KL_ASSERT(_initialized, "_initialized");
    // The write lock is taken at once, waiting for another program's: a group that began by
    // reading could not wait for it later, as that program may be waiting for this one's read
    // to end.
    if (_inTransaction || sqlite3_exec(_db, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        return false;
    }
    _inTransaction = true;
    _transactionFailed = false;
    return true;
}

bool localStorageCommitTransaction()
{
    KL_ASSERT(_initialized, "_initialized");
    if (!_inTransaction)
    {
        return false;
    }
    _inTransaction = false;
    // A failed write has reported already; otherwise the group's writes reach the file only
    // now, so this is where they fail.
    if (!_transactionFailed)
    {
        if (sqlite3_exec(_db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK)
        {
            return true;
        }
        reportWriteFailure();
    }
    // A failed write may have ended the transaction already; otherwise it is undone here.
    if (!sqlite3_get_autocommit(_db))
    {
        sqlite3_exec(_db, "ROLLBACK;", nullptr, nullptr, nullptr);
    }
    return false;
}

const char* localStorageGetItem(const char* key)
{
    KL_ASSERT(_initialized, "_initialized");
    // Stepping after a failed bind would look up the previous key.
    if (sqlite3_bind_text(_stmt_select, 1, key, -1, SQLITE_TRANSIENT) != SQLITE_OK)
    {
        reportReadFailure();
        return nullptr;
    }
    const int stepResult = sqlite3_step(_stmt_select);
    const char* found = nullptr;
    if (stepResult == SQLITE_ROW)
    {
        const unsigned char* text = sqlite3_column_text(_stmt_select, 0);
        if (text != nullptr)
        {
            _readValue.assign(reinterpret_cast<const char*>(text));
            found = _readValue.c_str();
        }
    }
    // A statement left on its row would hold the file's read lock until the next read, and
    // with it keep every other program from storing anything.
    const bool resetOk = sqlite3_reset(_stmt_select) == SQLITE_OK;
    if ((stepResult != SQLITE_ROW && stepResult != SQLITE_DONE) || !resetOk)
    {
        reportReadFailure();
    }
    return found;
}

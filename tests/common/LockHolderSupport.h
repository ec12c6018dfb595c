#pragma once
// Another program on the saved data (a second copy of the game) holding the file's write lock,
// for the tests that link SQLCipher.

#include <sqlcipher/sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

// Starts another program that opens the file with the key, takes its write lock with `writes`,
// holds it for `heldMicroseconds` and then commits. Returns once the lock is taken, with that
// program's id, or -1 when it could not take the lock.
inline pid_t holdWriteLock(const std::string& path, const char* key, const std::string& writes,
                           useconds_t heldMicroseconds)
{
    int ready[2];
    if (pipe(ready) != 0)
    {
        return -1;
    }
    const pid_t holder = fork();
    if (holder == 0)
    {
        close(ready[0]);
        sqlite3* other = nullptr;
        sqlite3_open(path.c_str(), &other);
        sqlite3_key(other, key, static_cast<int>(strlen(key)));
        sqlite3_busy_timeout(other, 60 * 1000);
        const bool locked =
            sqlite3_exec(other, ("BEGIN IMMEDIATE;" + writes).c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
        const char sign = locked ? 'y' : 'n';
        if (write(ready[1], &sign, 1) != 1 || !locked)
        {
            _exit(1);
        }
        usleep(heldMicroseconds);
        _exit(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 2);
    }
    close(ready[1]);
    char sign = 0;
    const bool locked = read(ready[0], &sign, 1) == 1 && sign == 'y';
    close(ready[0]);
    if (!locked)
    {
        waitpid(holder, nullptr, 0);
        return -1;
    }
    return holder;
}

// Waits for the program and tells whether it ended well.
inline bool endedWell(pid_t pid)
{
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#include "Classes/UserDataStorage.h"

#include "extensions/LocalStorage/LocalStorage.h"
#include "kiln/platform/KLCommon.h"
#include "kiln/platform/KLFileUtils.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{

UserDataStorage* s_instance = nullptr;
// How many times in all a launch opens a path that it found holding files it cannot read.
const int kUnreadableOpens = 4;

// Moves the file to a new name beside it; false when the name is taken or the move fails. A
// hard link makes the new name without ever replacing a file that has it; where the file
// system has no hard links, a rename to a name that was free a moment ago does.
bool moveToFreeName(const std::string& from, const std::string& to)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::exists(to, error) || error)
    {
        return false;
    }
    fs::create_hard_link(from, to, error);
    if (!error)
    {
        fs::remove(from, error);
        return true;
    }
    if (error == std::errc::file_exists)
    {
        return false;
    }
    fs::rename(from, to, error);
    return !error;
}

// Sets an unreadable database aside as "<path>.unreadable-<UTC time>" (with "-2", "-3", ...
// added when that name is taken), never deleting or replacing anything, so that a player's
// saves stay on disk whatever made them unreadable. A journal of the file goes with it: left
// behind, it would be played back into the fresh database. The new name, or empty on failure.
std::string setAside(const std::string& path)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    const std::string base = path + ".unreadable-" + stamp;
    for (int n = 1; n <= 100; ++n)
    {
        const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
        if (moveToFreeName(path, aside))
        {
            std::error_code ignored;
            if (std::filesystem::exists(path + "-journal", ignored))
            {
                moveToFreeName(path + "-journal", aside + "-journal");
            }
            return aside;
        }
    }
    return std::string();
}

// Sets the file that the store found unreadable aside, as setAside does, only while the path
// still names that very file. Another copy of the game launched with this one finds the same file
// unreadable and may have set it aside first and put a fresh file in its place, or be making one:
// that is not this copy's to move, and `replaced` says so, for the store to open the path again.
// The check and the move are made holding an exclusive lock on the file (flock, which leaves
// SQLite's byte-range locks alone), which every copy takes to move it: while one holds it, no
// other moves the file, and none puts another in its place, since a file is only ever linked into
// a free path. Each holds it for one move, so the wait is short. The new name, or empty.
std::string setAsideIfStillThere(const std::string& path, bool& replaced)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        replaced = errno == ENOENT;
        return std::string();
    }
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR)
    {
    }
    struct stat locked;
    struct stat named;
    replaced = fstat(fd, &locked) != 0 || !localStorageIsUnreadableFile(locked) || stat(path.c_str(), &named) != 0 ||
               !localStorageIsUnreadableFile(named);
    const std::string aside = replaced ? std::string() : setAside(path);
    close(fd);
    return aside;
}

} // namespace

UserDataStorage::UserDataStorage()
{
    s_instance = this;
}

UserDataStorage* UserDataStorage::getInstance()
{
    return s_instance;
}

void UserDataStorage::init(const char* fileName, const char* password)
{
    if (opened)
    {
        return;
    }
    if (fileName == nullptr || fileName[0] == '\0' || password == nullptr)
    {
        kiln::KLLog("error UserDataStorage init");
        return;
    }
    fullPath = kiln::KLFileUtils::sharedFileUtils()->getWritablePath() + fileName;
    const int keyLength = static_cast<int>(strlen(password));
    opened = localStorageInit(fullPath.c_str(), password, keyLength);
    // A file that will never open would keep the game from saving for good: it is set aside
    // and a fresh store started in its place, once. When another copy of the game set it aside
    // first, the store opens what the path holds now, that copy's fresh file or one of its own,
    // and says nothing; those opens are bounded, so that a path other programs keep filling with
    // files this copy cannot read never keeps the game from starting.
    bool movedOne = false;
    for (int opens = 1; !opened && !movedOne && localStorageUnreadable() && opens < kUnreadableOpens; ++opens)
    {
        bool replaced = false;
        const std::string aside = setAsideIfStillThere(fullPath, replaced);
        movedOne = !aside.empty();
        if (!movedOne && !replaced)
        {
            break;
        }
        if (movedOne)
        {
            fprintf(stderr, "orlune: cannot read the saved data %s; moved it to %s and started a fresh store\n",
                    fullPath.c_str(), aside.c_str());
        }
        opened = localStorageInit(fullPath.c_str(), password, keyLength);
    }
    // The game plays on its defaults, which is better than not playing, but the player must
    // know that nothing of this run is kept.
    if (!opened)
    {
        fprintf(stderr, "orlune: cannot open the saved data %s: the scores will not be kept\n", fullPath.c_str());
    }
}

void UserDataStorage::setItem(const char* key, const char* value)
{
    if (!opened || groupLost)
    {
        return;
    }
    const char* current = localStorageGetItem(key);
    if (current != nullptr && strcmp(current, value) == 0)
    {
        return;
    }
    if (!localStorageSetItem(key, value))
    {
        reportFailedSave();
    }
}

const char* UserDataStorage::getItem(const char* key)
{
    return opened ? localStorageGetItem(key) : nullptr;
}

void UserDataStorage::beginTransaction()
{
    // The database has one transaction at a time: an inner group joins the outermost one.
    if (groupDepth++ == 0)
    {
        grouping = opened && localStorageBeginTransaction();
        // A group that cannot begin (another program held the file past the wait, a read-only
        // file) cannot be stored: its writes are not tried one by one, each would wait as long
        // again and store only part of it.
        groupLost = opened && !grouping;
        if (groupLost)
        {
            reportFailedSave();
        }
    }
}

bool UserDataStorage::commitTransaction()
{
    if (groupDepth == 0)
    {
        return false;
    }
    if (--groupDepth > 0)
    {
        return grouping;
    }
    groupLost = false;
    if (!grouping)
    {
        return false;
    }
    grouping = false;
    const bool stored = localStorageCommitTransaction();
    if (!stored)
    {
        reportFailedSave();
    }
    return stored;
}

void UserDataStorage::reportFailedSave()
{
    // Said once: the next save may pass (the other program done, room made), and a line at
    // every save would bury the terminal.
    if (!failedSaveReported)
    {
        failedSaveReported = true;
        fprintf(stderr, "orlune: cannot write the saved data %s: the scores are not being kept\n", fullPath.c_str());
    }
}

#pragma once
// The player's saved values: text keys and text values in the encrypted database of the
// writable folder. Opened once at launch; while it is closed every read gives null and every
// write does nothing, so the game runs on its defaults. Writes that would not change the
// stored text are skipped, which makes saving an unchanged record free. A database file that
// cannot be read (damaged, or enciphered with another password) is set aside beside itself and
// a fresh one started, so the player's later saves are kept; one that another copy of the game
// set aside first is left to it, and the store opens what that copy put in its place. A store
// that cannot be opened at all (the file a folder, the disk full) is said in one line on standard
// error, and so is the first save that fails (a read-only file, a disk that filled up, another
// program holding the file's lock for longer than the store waits).

#include <string>

class UserDataStorage
{
public:
    UserDataStorage();

    // The instance the application object holds.
    static UserDataStorage* getInstance();

    // Opens <writable folder><fileName> with the password; once open, later calls do nothing.
    void init(const char* fileName, const char* password);
    void setItem(const char* key, const char* value);
    // Valid until the next read.
    const char* getItem(const char* key);
    // The writes between the two are stored together or not at all, so a record saved key by
    // key is never left half old, half new. False when the group was not stored (nothing of it
    // is then), or when the store is closed or could not begin the group.
    // Groups nest, so that code saving a group can call code that saves its own: an inner group's
    // writes belong to the outermost group, and a write that fails at any depth loses all of it.
    // An inner commit stores nothing and is true while the outermost group is open; only the
    // outermost commit's result says whether the group was stored.
    void beginTransaction();
    bool commitTransaction();

private:
    void reportFailedSave();

    std::string fullPath;
    bool opened = false;
    bool grouping = false;
    // The outermost group could not begin: none of its writes is tried.
    bool groupLost = false;
    bool failedSaveReported = false;
    // Groups begun and not yet committed.
    int groupDepth = 0;
};

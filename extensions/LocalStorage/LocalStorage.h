#pragma once
// The game's key-value store: one process-wide SQLite database, enciphered page by page with a
// key, holding a single table of text keys and text values. Every statement is prepared once
// at start-up and reused, so reads and writes cost no parsing. Main thread only.

#include <sys/stat.h>

// Opens (creating when missing) and keys the database at fullPath, or an in-memory database
// when fullPath is null, and prepares the statements. False when the key is missing or empty,
// or when the database cannot be opened, deciphered or prepared; nothing is kept open then.
// Once it has succeeded, later calls return true and open nothing.
// A missing file is made whole under another name beside it and then linked into place, so that
// no other program opens it half made. A file that holds no database yet as it is opened may be
// one that another program is making: its lock is waited for up to 10 seconds from the first open,
// and the file is opened again once that program has made it; only a file that held data as it
// was opened is ever found unreadable. Any other lock on the file is waited for up to 2 seconds,
// here and by every later call; between calls the store holds no lock of its own.
bool localStorageInit(const char* fullPath, const char* key, int keyLength);

// Whether the last failed init met a file that is not a database the key can read: damaged,
// cut short, not enciphered, or enciphered with another key. Such a file will never open; a
// failure for any other reason (a locked or unwritable file, no room) may pass on a later try.
bool localStorageUnreadable();

// Whether the file (as stat or fstat describe it) is the very one, by device and inode, that the
// last failed init found unreadable. False when that init found nothing unreadable, or when the
// file it read had left its path by then (another program had set it aside): whatever the path
// names now is another file.
bool localStorageIsUnreadableFile(const struct stat& file);

// Stores the pair, replacing the row of the same key. A failed write keeps the old row and
// returns false; the first in the process prints "Error in localStorage.setItem()" on standard
// error. Needs a successful init.
bool localStorageSetItem(const char* key, const char* value);

// The stored text, or null when no row has the key. The text stays valid until the next read.
// The first failed read in the process prints "Error in localStorage.getItem()" on standard
// error. Needs a successful init.
const char* localStorageGetItem(const char* key);

// Groups the writes up to the commit into one: they are all stored, or none is. The group
// takes the file's write lock at once. False when a group is already open or cannot be begun
// (another program held the lock past the wait, a read-only file); the writes are then stored
// one by one.
bool localStorageBeginTransaction();
// Stores the group; when one of its writes failed, or the commit itself, nothing of the group
// is stored and the result is false, a failed write said as for localStorageSetItem. Needs a
// successful init.
bool localStorageCommitTransaction();

#pragma once
// The game's key-value store: one process-wide SQLite database, enciphered page by page with a
// key, holding a single table of text keys and text values. Every statement is prepared once
// at start-up and reused, so reads and writes cost no parsing. Main thread only.

// Opens (creating when missing) and keys the database at fullPath, or an in-memory database
// when fullPath is null, and prepares the statements. False when the key is missing or empty,
// or when the database cannot be opened, deciphered or prepared; nothing is kept open then.
// Once it has succeeded, later calls return true and open nothing.
bool localStorageInit(const char* fullPath, const char* key, int keyLength);

// Stores the pair, replacing the row of the same key. A failed write prints
// "Error in localStorage.setItem()" and keeps the old row. Needs a successful init.
void localStorageSetItem(const char* key, const char* value);

// The stored text, or null when no row has the key. The text stays valid until the next call.
// A failed read prints "Error in localStorage.getItem()". Needs a successful init.
const char* localStorageGetItem(const char* key);

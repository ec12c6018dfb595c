#pragma once
// The game's configuration values: the database password, the service keys and the links.
// Each is a setting read from the environment (ORLUNE_<NAME>) whose default is a value of the
// form the service expects. None of them is ever written to a log.

#include <string>

namespace gameconfig
{

// The environment's value of ORLUNE_<name> when it is set and not empty, else the default.
std::string setting(const char* name, const char* defaultValue);

// Six lowercase letters and three digits; enciphers the saved values.
std::string databasePassword();

// The web address of the game's download page, added to every share text.
std::string downloadLink();

} // namespace gameconfig

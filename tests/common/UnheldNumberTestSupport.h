#pragma once
// A row of the tables of numbers that a reader's float or int cannot hold, shared by the tests
// of every layout and armature form.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

namespace kiln
{
namespace test
{

// A number as written in a file, and whether a float and an int can hold it.
struct Unheld
{
    const char* text;
    bool beyondFloat;
    bool beyondInt;
};

inline void PrintTo(const Unheld& row, std::ostream* os)
{
    *os << row.text;
}

// The row's text as a test name: "-1e99" is "_1e99".
inline std::string unheldRowName(const testing::TestParamInfo<Unheld>& info)
{
    std::string name;
    for (const char* c = info.param.text; *c != '\0'; ++c)
    {
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

} // namespace test
} // namespace kiln

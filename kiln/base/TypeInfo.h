#pragma once
// Class-type ids. A class that implements TypeInfo answers a number derived from its
// type-name text (the compiler's mangled name, e.g. "N4kiln10KLDirectorE"), so code can
// tell classes apart without run-time type information at the call site.

#include <cstdint>

namespace kiln
{

// 32-bit FNV-style hash of a type name, case-folded: h = h * 16777619, then h ^= upper(c).
// The result is the 32-bit value zero-extended to long.
inline long klTypeNameHash(const char* typeName)
{
    std::uint32_t hash = 0;
    for (const char* p = typeName; p != nullptr && *p != '\0'; ++p)
    {
        std::uint32_t c = static_cast<unsigned char>(*p);
        if (c >= 'a' && c <= 'z')
        {
            c -= 'a' - 'A';
        }
        hash = hash * 16777619u;
        hash ^= c & 0xFFu;
    }
    return static_cast<long>(hash);
}

class TypeInfo
{
public:
    virtual long getClassTypeInfo() = 0;

protected:
    // Implementers are never deleted through this interface.
    ~TypeInfo() = default;
};

} // namespace kiln

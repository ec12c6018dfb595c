// fuzz-module: kiln_core
// UTF-8 text from files (label strings, layouts) through the strict converters. Every width
// must agree on validity, and accepted text must encode back to exactly the input.
#include "FuzzSupport.h"

#include "kiln/support/klUTF8.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

void appendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80)
    {
        out += static_cast<char>(c);
    }
    else if (c < 0x800)
    {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const kiln::fuzz::DrainPoolAfterInput drain;
    const std::string source(reinterpret_cast<const char*>(data), size);
    bool valid[3];
    std::string roundTrip[3];
    const unsigned widths[3] = {1, 2, 4};
    for (int w = 0; w < 3; ++w)
    {
        std::vector<char> buffer(size * widths[w] + 1);
        char* result = buffer.data();
        const unsigned char* error = nullptr;
        valid[w] = kiln::ConvertUTF8toWide(widths[w], source, result, error);
        if (!valid[w])
        {
            const auto* begin = reinterpret_cast<const unsigned char*>(source.data());
            if (result != buffer.data() || error < begin || error >= begin + size)
                std::abort();
            continue;
        }
        const size_t bytes = static_cast<size_t>(result - buffer.data());
        if (widths[w] == 1)
        {
            roundTrip[w].assign(buffer.data(), bytes);
        }
        else if (widths[w] == 2)
        {
            const auto* units = reinterpret_cast<const uint16_t*>(buffer.data());
            for (size_t i = 0; i < bytes / 2; ++i)
            {
                uint32_t c = units[i];
                if (c >= 0xD800 && c <= 0xDBFF && i + 1 < bytes / 2)
                    c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
                appendUtf8(roundTrip[w], c);
            }
        }
        else
        {
            const auto* points = reinterpret_cast<const uint32_t*>(buffer.data());
            for (size_t i = 0; i < bytes / 4; ++i)
                appendUtf8(roundTrip[w], points[i]);
        }
        if (roundTrip[w] != source)
            std::abort();
    }
    if (valid[0] != valid[1] || valid[1] != valid[2])
        std::abort();

    // The C-string form stops at the first zero byte.
    const std::string text(source.c_str());
    int count = -1;
    unsigned short* units = kiln::kl_utf8_to_utf16(text.c_str(), &count);
    if (units && (count != kiln::kl_wcslen(units) || count > static_cast<int>(text.size())))
        std::abort();
    if (units)
    {
        std::vector<unsigned short> list = kiln::kl_utf16_vec_from_utf16_str(units);
        kiln::kl_utf8_trim_ws(list);
        if (!list.empty() && kiln::isspace_unicode(list.back()))
            std::abort();
    }
    delete[] units;
    return 0;
}

#pragma once
// What every fuzz harness shares.

#include "kiln/base/KLAutoreleasePool.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kiln
{
namespace fuzz
{

// Empties the autorelease pool when one input's run ends, however it ends. Objects a parser
// autoreleases would otherwise pile up over millions of inputs: the process grows, slows down,
// and libFuzzer's per-input leak check gets switched off, hiding real leaks.
class DrainPoolAfterInput
{
public:
    DrainPoolAfterInput() = default;
    ~DrainPoolAfterInput() { KLPoolManager::sharedPoolManager()->pop(); }
    DrainPoolAfterInput(const DrainPoolAfterInput&) = delete;
    DrainPoolAfterInput& operator=(const DrainPoolAfterInput&) = delete;
};

namespace detail
{

// A plain array: it must still hold the name when the exit handler runs, after static objects
// may already be gone.
inline char* scratchPath()
{
    static char path[4096] = "";
    return path;
}

inline void removeScratchFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(scratchPath(), ignored);
}

} // namespace detail

// A folder of this process's own in the temporary folder (TMPDIR, else /tmp), for the files a
// harness must hand to a reader by name. Made on the first call and removed, with everything in
// it, when the process exits. A run that stops on a finding ends without exit handlers, so
// scripts/fuzz.sh gives each run a temporary folder of its own and removes that afterwards.
inline std::string scratchFolder()
{
    static const bool made = []
    {
        std::error_code error;
        const std::string pattern = (std::filesystem::temp_directory_path(error) / "orlune-fuzz-XXXXXX").string();
        char* path = detail::scratchPath();
        if (error || pattern.size() >= 4096)
        {
            return false;
        }
        pattern.copy(path, pattern.size());
        path[pattern.size()] = '\0';
        if (mkdtemp(path) == nullptr)
        {
            return false;
        }
        std::atexit(detail::removeScratchFolder);
        return true;
    }();
    if (!made)
    {
        // Without it the harness would test nothing while seeming to run.
        std::fprintf(stderr, "cannot make a temporary folder for the fuzz inputs\n");
        std::abort();
    }
    return detail::scratchPath();
}

} // namespace fuzz
} // namespace kiln

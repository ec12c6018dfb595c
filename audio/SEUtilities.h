#pragma once
// Paths of the audio layer's files.

#include <string>

namespace KilnAudio
{
namespace platform
{

class SEUtilities
{
public:
    // An absolute path comes back unchanged; a relative one is looked up under the resource
    // root (the application bundle). The input comes back when nothing is found there.
    static std::string fullPathFromRelativePath(const std::string& relPath);
};

} // namespace platform
} // namespace KilnAudio

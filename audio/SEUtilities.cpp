#include "audio/SEUtilities.h"

#include "kiln/platform/KLFileUtils.h"

namespace KilnAudio
{
namespace platform
{

std::string SEUtilities::fullPathFromRelativePath(const std::string& relPath)
{
    if (relPath.empty() || relPath[0] == '/')
    {
        return relPath;
    }
    // The last component is the resource name, the rest its directory in the bundle.
    const std::size_t slash = relPath.find_last_of('/');
    const std::string directory = slash == std::string::npos ? std::string() : relPath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? relPath : relPath.substr(slash + 1);
    std::string found = kiln::KLFileUtils::sharedFileUtils()->getFullPathForDirectoryAndFilename(directory, name);
    return found.empty() ? relPath : found;
}

} // namespace platform
} // namespace KilnAudio

#pragma once
// The platform half of the file utilities on Linux. The application bundle is a resource
// root directory (by default Resources/ beside the executable); the per-user writable
// directory follows the XDG base-directory rules; property lists are read from XML or
// binary form by the engine's own checked reader and written as XML through libplist,
// atomically.

#include "kiln/platform/KLFileUtils.h"

#include <cstddef>
#include <string>

namespace kiln
{

class KLFileUtilsIOS : public KLFileUtils
{
public:
    std::string getWritablePath() override;
    bool isFileExist(const std::string& strFilePath) override;
    std::string getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                   const std::string& strFilename) override;
    KLDictionary* createKLDictionaryWithContentsOfFile(const std::string& filename) override;
    bool writeToFile(KLDictionary* dict, const std::string& fullPath) override;
    KLArray* createKLArrayWithContentsOfFile(const std::string& filename) override;

    // The directory that plays the application bundle. A relative directory is taken from
    // the current working directory. Empties the shared instance's full-path cache.
    static void setResourceRoot(const std::string& directory);
    // The resource root in use, ending in "/".
    static std::string getResourceRoot();
    // Overrides the writable directory (created on demand); an empty text restores the default.
    static void setWritablePath(const std::string& directory);

    // Property-list bytes (XML or binary) into engine containers. The results carry one
    // reference the caller owns; null when the bytes are no property list of that kind.
    static KLDictionary* createDictionaryWithData(const unsigned char* data, size_t size);
    static KLArray* createArrayWithData(const unsigned char* data, size_t size);

private:
    friend class KLFileUtils;
    KLFileUtilsIOS() = default;
};

} // namespace kiln

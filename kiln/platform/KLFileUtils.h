#pragma once
// The engine's single resource locator and reader. A relative resource name becomes a full
// path by trying every search path with every resolution directory (the first existing
// candidate wins and is cached); files are read whole into memory. The platform subclass
// answers what needs the platform: the writable directory, file existence, where a resource
// lies under the resource root, and property-list conversion.

#include "kiln/base/TypeInfo.h"

#include <map>
#include <string>
#include <strings.h>
#include <vector>

namespace kiln
{

class KLArray;
class KLDictionary;

class KLFileUtils : public TypeInfo
{
public:
    // The single instance, created (platform subclass) and initialised on the first call.
    static KLFileUtils* sharedFileUtils();
    // Deletes the instance; the next sharedFileUtils() call makes a fresh one.
    static void purgeFileUtils();

    KLFileUtils(const KLFileUtils&) = delete;
    KLFileUtils& operator=(const KLFileUtils&) = delete;

    long getClassTypeInfo() override;
    virtual ~KLFileUtils();

    virtual void purgeCachedEntries();

    // Whole-file read of the resolved name. The caller frees the result with delete[]; there is
    // no terminating zero. Null with *pSize 0 when the file cannot be read.
    virtual unsigned char* getFileData(const char* pszFileName, const char* pszMode, unsigned long* pSize);
    // One member of a zip archive (names used unchanged, member name compared case-sensitively).
    virtual unsigned char* getFileDataFromZip(const char* pszZipFilePath, const char* pszFileName,
                                              unsigned long* pSize);

    // Never fails: an absolute or unresolvable name comes back unchanged.
    virtual std::string fullPathForFilename(const char* pszFileName);

    virtual void loadFilenameLookupDictionaryFromFile(const char* filename);
    virtual void setFilenameLookupDictionary(KLDictionary* pFilenameLookupDict);

    // Directory of pszRelativeFile followed by the (renamed) file name; the text lives in an
    // autoreleased string, valid until the pool is drained.
    virtual const char* fullPathFromRelativeFile(const char* pszFilename, const char* pszRelativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const char* order);
    virtual const std::vector<std::string>& getSearchResolutionsOrder();

    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual void addSearchPath(const char* path);
    virtual void removeSearchPath(const char* path);
    virtual const std::vector<std::string>& getSearchPaths();

    // A per-user directory the program may write to, always ending in "/".
    virtual std::string getWritablePath() = 0;
    virtual bool isFileExist(const std::string& strFilePath) = 0;
    virtual bool isAbsolutePath(const std::string& strPath);

    // A process-wide flag that is only stored and returned here.
    virtual void setPopupNotify(bool bNotify);
    virtual bool isPopupNotify();

    virtual bool init();

    virtual std::string getNewFilename(const char* pszFileName);
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath);
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                           const std::string& strFilename);

    // Property lists. The readers return an object with one reference that the caller owns.
    virtual KLDictionary* createKLDictionaryWithContentsOfFile(const std::string& filename);
    virtual bool writeToFile(KLDictionary* dict, const std::string& fullPath);
    virtual KLArray* createKLArrayWithContentsOfFile(const std::string& filename);

protected:
    KLFileUtils();

    KLDictionary* m_pFilenameLookupDict;
    std::vector<std::string> m_searchResolutionsOrderArray;
    std::vector<std::string> m_searchPathArray;
    std::string m_strDefaultResRootPath;
    std::map<std::string, std::string> m_fullPathCache;

    static KLFileUtils* sm_pSharedFileUtils;

private:
    // The text addSearchPath and removeSearchPath work with: root prefix, trailing "/".
    std::string searchPathEntry(const std::string& path);
};

// Orders C strings without regard to case; the comparator of maps keyed by C strings.
struct strPred
{
    bool operator()(const char* a, const char* b) const { return strcasecmp(a, b) < 0; }
};

} // namespace kiln

/*
 * Finds resources and reads them whole. fullPathForFilename first maps a name through the optional
 * lookup dictionary. It then tries each search path with each resolution directory and caches the
 * first candidate that exists under the original name. getFileData reads the resolved file
 * read-only, and getFileDataFromZip reads one archive member. The setters that replace the search
 * paths, the resolution order or the lookup dictionary clear the path cache, because cached
 * answers depend on them; the platform subclass supplies the existence check.
 */
#include "kiln/platform/KLFileUtils.h"

#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLString.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>
#include <unzip.h>

namespace kiln
{

KLFileUtils* KLFileUtils::sm_pSharedFileUtils = nullptr;

namespace
{

// Process-wide, not per instance, so the flag outlives purgeFileUtils.
bool s_popupNotify = true;

// An empty string stays empty, so an empty resolution entry still means no subdirectory; "hd"
// becomes "hd/".
void addTrailingSlash(std::string& path)
{
    if (!path.empty() && path.back() != '/')
    {
        path += '/';
    }
}

// Reads up to `size` bytes; fewer when the file ends early or a read fails.
size_t readFully(int fd, unsigned char* buffer, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        ssize_t got = ::read(fd, buffer + done, size - done);
        // A read interrupted by a signal is retried rather than taken as the end of the file.
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got <= 0)
        {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return done;
}

// Reads the member currently open in `zip`. The declared size only bounds the read: a corrupt
// header that claims more than the archive holds costs no more memory than the real data.
unsigned char* readCurrentZipMember(unzFile zip, ZPOS64_T declaredSize, unsigned long* pSize)
{
    std::vector<unsigned char> data;
    // The reservation is capped at 1 MiB, so a header claiming 4 GiB reserves only 1 MiB and the
    // vector then grows with the bytes actually inflated.
    data.reserve(static_cast<size_t>(std::min<ZPOS64_T>(declaredSize, 1u << 20)));
    unsigned char chunk[16384];
    while (data.size() < declaredSize)
    {
        // Each round asks for at most 16384 bytes; for a declared 40000 bytes that is 16384,
        // 16384, then 7232.
        ZPOS64_T wanted = std::min<ZPOS64_T>(sizeof(chunk), declaredSize - data.size());
        int got = unzReadCurrentFile(zip, chunk, static_cast<unsigned>(wanted));
        if (got <= 0)
        {
            break;
        }
        data.insert(data.end(), chunk, chunk + got);
    }
    // A member that ends early, holds more than declared or fails its CRC is not returned.
    unsigned char probe = 0;
    // The extra one-byte read must return 0, the end of the member; a positive count means more
    // data than declared, a negative one an error.
    bool complete = data.size() == declaredSize && unzReadCurrentFile(zip, &probe, 1) == 0;
    // The member is closed before the result is judged, so it is closed on every path; minizip
    // reports a CRC mismatch from this close.
    if (unzCloseCurrentFile(zip) != UNZ_OK || !complete)
    {
        return nullptr;
    }
    unsigned char* buffer = new (std::nothrow) unsigned char[data.size()];
    if (buffer == nullptr)
    {
        return nullptr;
    }
    std::copy(data.begin(), data.end(), buffer);
    *pSize = static_cast<unsigned long>(data.size());
    return buffer;
}

} // namespace

void KLFileUtils::purgeFileUtils()
{
    // Deleting null does nothing, so a second purge has no effect.
    delete sm_pSharedFileUtils;
    sm_pSharedFileUtils = nullptr;
}

KLFileUtils::KLFileUtils() : m_pFilenameLookupDict(nullptr) {}

KLFileUtils::~KLFileUtils()
{
    if (m_pFilenameLookupDict != nullptr)
    {
        m_pFilenameLookupDict->release();
    }
}

long KLFileUtils::getClassTypeInfo()
{
    // Hashed once, on the first call; every later call returns the same id.
    static const long id = klTypeNameHash(typeid(KLFileUtils).name());
    return id;
}

bool KLFileUtils::init()
{
    // Starts with one search path, the resource root, and one empty resolution directory, so a
    // name resolves to root plus name until the lists are replaced.
    m_searchPathArray.push_back(m_strDefaultResRootPath);
    m_searchResolutionsOrderArray.push_back("");
    return true;
}

void KLFileUtils::purgeCachedEntries()
{
    m_fullPathCache.clear();
}

unsigned char* KLFileUtils::getFileData(const char* pszFileName, const char* pszMode, unsigned long* pSize)
{
    // Both modes the callers use ("r", "rb") read bytes unchanged here, so the file is always
    // opened read-only: a reader must never truncate or create a file.
    (void)pszMode;
    unsigned long ignoredSize = 0;
    // A null size pointer is redirected to a local so that *pSize can be written unconditionally.
    if (pSize == nullptr)
    {
        pSize = &ignoredSize;
    }
    *pSize = 0;
    if (pszFileName == nullptr)
    {
        return nullptr;
    }
    // Resolution never fails: an unresolved relative name is opened as given, relative to the
    // working directory.
    std::string fullPath = fullPathForFilename(pszFileName);
    // Non-blocking open so that a FIFO cannot stall the reader; only regular files are read.
    int fd = ::open(fullPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
    {
        return nullptr;
    }
    struct stat info;
    // Directories, devices and FIFOs are refused here, after the non-blocking open has returned; a
    // negative size would wrap when cast.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0)
    {
        ::close(fd);
        return nullptr;
    }
    // A 0-byte file still gives a non-null buffer with *pSize 0, and *pSize is the count actually
    // read, which can be less than this length, so callers must go by the size.
    size_t length = static_cast<size_t>(info.st_size);
    unsigned char* buffer = new (std::nothrow) unsigned char[length];
    if (buffer == nullptr)
    {
        ::close(fd);
        return nullptr;
    }
    *pSize = static_cast<unsigned long>(readFully(fd, buffer, length));
    ::close(fd);
    return buffer;
}

unsigned char* KLFileUtils::getFileDataFromZip(const char* pszZipFilePath, const char* pszFileName,
                                               unsigned long* pSize)
{
    unsigned long ignoredSize = 0;
    if (pSize == nullptr)
    {
        pSize = &ignoredSize;
    }
    *pSize = 0;
    if (pszZipFilePath == nullptr || pszFileName == nullptr || pszZipFilePath[0] == '\0')
    {
        return nullptr;
    }
    unzFile zip = unzOpen64(pszZipFilePath);
    if (zip == nullptr)
    {
        return nullptr;
    }
    unsigned char* buffer = nullptr;
    char memberName[260];
    unz_file_info64 info;
    // The argument 1 asks minizip for a case-sensitive name match; the info call is needed for the
    // declared uncompressed size, and the name buffer only receives the stored name.
    if (unzLocateFile(zip, pszFileName, 1) == UNZ_OK &&
        unzGetCurrentFileInfo64(zip, &info, memberName, sizeof(memberName), nullptr, 0, nullptr, 0) == UNZ_OK &&
        unzOpenCurrentFile(zip) == UNZ_OK)
    {
        buffer = readCurrentZipMember(zip, info.uncompressed_size, pSize);
    }
    // The archive is closed whether or not the member was found or read.
    unzClose(zip);
    return buffer;
}

std::string KLFileUtils::getNewFilename(const char* pszFileName)
{
    // Without a dictionary, or without a non-empty string entry for this name, the name is used as
    // given.
    if (m_pFilenameLookupDict != nullptr)
    {
        KLString* renamed = dynamic_cast<KLString*>(m_pFilenameLookupDict->objectForKey(pszFileName));
        if (renamed != nullptr && renamed->length() > 0)
        {
            return renamed->getCString();
        }
    }
    return pszFileName;
}

std::string KLFileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                            const std::string& searchPath)
{
    std::string directoryPart;
    std::string filePart = filename;
    // The resolution directory goes between the name's own directory and its file part:
    // "ui/btn.png" with resolution "hd/" and search path "/res/" gives "/res/ui/hd/btn.png".
    size_t slash = filename.find_last_of('/');
    if (slash != std::string::npos)
    {
        directoryPart = filename.substr(0, slash + 1);
        filePart = filename.substr(slash + 1);
    }
    return getFullPathForDirectoryAndFilename(searchPath + directoryPart + resolutionDirectory, filePart);
}

std::string KLFileUtils::getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                            const std::string& strFilename)
{
    std::string path = strDirectory + strFilename;
    // An empty string means not found here, which makes fullPathForFilename move on to the next
    // candidate.
    return isFileExist(path) ? path : std::string();
}

std::string KLFileUtils::fullPathForFilename(const char* pszFileName)
{
    if (pszFileName == nullptr)
    {
        return std::string();
    }
    std::string name(pszFileName);
    // Absolute names bypass the cache, the lookup dictionary and the search.
    if (isAbsolutePath(name))
    {
        return name;
    }
    // The cache is keyed by the name as passed, before renaming.
    auto cached = m_fullPathCache.find(name);
    if (cached != m_fullPathCache.end())
    {
        return cached->second;
    }
    std::string newName = getNewFilename(pszFileName);
    // Search paths are the outer loop: with paths ["/a/", "/b/"] and resolutions ["hd/", ""],
    // "x.png" tries /a/hd/x.png, /a/x.png, /b/hd/x.png, /b/x.png in that order.
    for (const std::string& searchPath : m_searchPathArray)
    {
        for (const std::string& resolution : m_searchResolutionsOrderArray)
        {
            std::string fullPath = getPathForFilename(newName, resolution, searchPath);
            if (!fullPath.empty())
            {
                m_fullPathCache[name] = fullPath;
                return fullPath;
            }
        }
    }
    // A miss is not cached, so each call for an unresolved name repeats the whole search, and it
    // returns the original name, not the renamed one.
    return name;
}

const char* KLFileUtils::fullPathFromRelativeFile(const char* pszFilename, const char* pszRelativeFile)
{
    // Only the directory part of pszRelativeFile is kept, slash included: "ui/menu.plist" and
    // "btn.png" give "ui/btn.png"; no search path is applied.
    std::string relativeFile = pszRelativeFile != nullptr ? pszRelativeFile : "";
    size_t slash = relativeFile.find_last_of('/');
    std::string path = slash == std::string::npos ? std::string() : relativeFile.substr(0, slash + 1);
    path += getNewFilename(pszFilename != nullptr ? pszFilename : "");
    return KLString::create(path)->getCString();
}

void KLFileUtils::loadFilenameLookupDictionaryFromFile(const char* filename)
{
    // Only a null name gives an empty path here; otherwise the lookup file is resolved like any
    // resource.
    std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty())
    {
        return;
    }
    KLDictionary* dict = KLDictionary::createWithContentsOfFile(fullPath.c_str());
    if (dict == nullptr)
    {
        return;
    }
    KLDictionary* metadata = dynamic_cast<KLDictionary*>(dict->objectForKey("metadata"));
    // A file without metadata, without a version, or with a version other than 1 leaves the
    // current dictionary in place.
    if (metadata == nullptr || metadata->objectForKey("version") == nullptr)
    {
        return;
    }
    if (metadata->valueForKey("version")->intValue() != 1)
    {
        return;
    }
    // A missing or non-dictionary "filenames" entry becomes null and so clears the current lookup
    // dictionary.
    setFilenameLookupDictionary(dynamic_cast<KLDictionary*>(dict->objectForKey("filenames")));
}

void KLFileUtils::setFilenameLookupDictionary(KLDictionary* pFilenameLookupDict)
{
    // Cached paths were found with the old renames, so they are dropped.
    m_fullPathCache.clear();
    if (pFilenameLookupDict != nullptr)
    {
        // Retaining the new dictionary before releasing the old one keeps it alive when the same
        // dictionary is set again.
        pFilenameLookupDict->retain();
    }
    if (m_pFilenameLookupDict != nullptr)
    {
        m_pFilenameLookupDict->release();
    }
    m_pFilenameLookupDict = pFilenameLookupDict;
}

void KLFileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder)
{
    m_fullPathCache.clear();
    m_searchResolutionsOrderArray.clear();
    // An empty entry means searching without a resolution subdirectory; one is appended last when
    // the caller gave none, so ["hd"] becomes ["hd/", ""].
    bool hasEmpty = false;
    // Taken by value so that the slash can be added to the copy.
    for (std::string resolution : searchResolutionsOrder)
    {
        hasEmpty = hasEmpty || resolution.empty();
        addTrailingSlash(resolution);
        m_searchResolutionsOrderArray.push_back(resolution);
    }
    if (!hasEmpty)
    {
        m_searchResolutionsOrderArray.push_back("");
    }
}

void KLFileUtils::addSearchResolutionsOrder(const char* order)
{
    // Stored as given, with no trailing slash added and the path cache kept.
    m_searchResolutionsOrderArray.push_back(order != nullptr ? order : "");
}

const std::vector<std::string>& KLFileUtils::getSearchResolutionsOrder()
{
    return m_searchResolutionsOrderArray;
}

std::string KLFileUtils::searchPathEntry(const std::string& path)
{
    // Relative entries go under the resource root: with root "/app/res/", "dlc" becomes
    // "/app/res/dlc/" and "" becomes "/app/res/".
    std::string entry = isAbsolutePath(path) ? path : m_strDefaultResRootPath + path;
    addTrailingSlash(entry);
    return entry;
}

void KLFileUtils::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    m_fullPathCache.clear();
    m_searchPathArray.clear();
    bool hasRoot = false;
    for (const std::string& path : searchPaths)
    {
        std::string entry = searchPathEntry(path);
        // The normalised entry is compared, so passing "" counts as including the root.
        hasRoot = hasRoot || entry == m_strDefaultResRootPath;
        m_searchPathArray.push_back(entry);
    }
    if (!hasRoot)
    {
        // When the caller leaves out the root, it is kept as the last path searched.
        m_searchPathArray.push_back(m_strDefaultResRootPath);
    }
}

void KLFileUtils::addSearchPath(const char* path)
{
    // Appended after every path already present, so it is searched last.
    m_searchPathArray.push_back(searchPathEntry(path != nullptr ? path : ""));
}

void KLFileUtils::removeSearchPath(const char* path)
{
    std::string entry = searchPathEntry(path != nullptr ? path : "");
    auto found = std::find(m_searchPathArray.begin(), m_searchPathArray.end(), entry);
    if (found != m_searchPathArray.end())
    {
        // Only the first equal entry is removed; a path not in the list is ignored.
        m_searchPathArray.erase(found);
    }
}

const std::vector<std::string>& KLFileUtils::getSearchPaths()
{
    return m_searchPathArray;
}

bool KLFileUtils::isAbsolutePath(const std::string& strPath)
{
    // Only a leading '/' counts as absolute.
    return !strPath.empty() && strPath[0] == '/';
}

void KLFileUtils::setPopupNotify(bool bNotify)
{
    s_popupNotify = bNotify;
}

bool KLFileUtils::isPopupNotify()
{
    return s_popupNotify;
}

KLDictionary* KLFileUtils::createKLDictionaryWithContentsOfFile(const std::string& filename)
{
    (void)filename;
    return nullptr;
}

bool KLFileUtils::writeToFile(KLDictionary* dict, const std::string& fullPath)
{
    (void)dict;
    (void)fullPath;
    return false;
}

KLArray* KLFileUtils::createKLArrayWithContentsOfFile(const std::string& filename)
{
    (void)filename;
    return nullptr;
}

} // namespace kiln

/*
 * Supplies the Linux file utilities: resource lookup, the per-user writable directory, and reading
 * and writing property lists. A process-wide pair of paths, set by static setters and read on
 * every lookup, holds an optional resource root and an optional writable-directory override.
 * Without them, the root defaults to Resources beside the executable and the writable path to an
 * application folder under the XDG data home. Relative lookups are resolved against the resource
 * root and answer only for files that exist. Reading goes through klPropertyListRead, and writing
 * turns engine containers into a libplist tree and stores it as XML through a temporary file and a
 * rename.
 */
#include "kiln/platform/linux/KLFileUtilsIOS.h"

#include "kiln/base/KLArray.h"
#include "kiln/base/KLBool.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLDouble.h"
#include "kiln/base/KLInteger.h"
#include "kiln/base/KLString.h"
#include "kiln/platform/linux/KLPropertyListReader.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <plist/plist.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiln
{

namespace
{

// The last path component of the default writable directory.
const char* const kAppDirectoryName = "orlune";

struct ProcessPaths
{
    std::string resourceRoot; // empty: the default beside the executable
    // Empty means the writable path is derived from XDG_DATA_HOME or the home directory; otherwise
    // it is an absolute directory ending in '/'.
    std::string writableOverride;
};

// Lives until the process ends and is never deleted, so no static destructor can run first.
ProcessPaths& processPaths()
{
    static ProcessPaths* paths = new ProcessPaths();
    return *paths;
}

void addTrailingSlash(std::string& path)
{
    if (!path.empty() && path.back() != '/')
    {
        path += '/';
    }
}

std::string currentDirectory()
{
    std::string dir;
    char buffer[PATH_MAX];
    // When getcwd fails, the result is empty, and relative paths built from it stay relative.
    if (::getcwd(buffer, sizeof(buffer)) != nullptr)
    {
        dir = buffer;
    }
    addTrailingSlash(dir);
    return dir;
}

std::string absoluteDirectory(const std::string& directory)
{
    // The directory must not be empty, since its first character is read. A relative directory is
    // resolved against the working directory at the time of the call, not at lookup.
    std::string dir = directory[0] == '/' ? directory : currentDirectory() + directory;
    addTrailingSlash(dir);
    return dir;
}

std::string defaultResourceRoot()
{
    char exe[PATH_MAX];
    // One byte is held back and the length is used for the copy, because readlink does not
    // terminate the string.
    ssize_t length = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    std::string dir;
    if (length > 0)
    {
        dir.assign(exe, static_cast<size_t>(length));
        // Keeps everything up to and including the last slash. For example, /opt/game/bin/run
        // becomes /opt/game/bin/, so the root is /opt/game/bin/Resources/.
        dir.erase(dir.find_last_of('/') + 1);
    }
    else
    {
        dir = currentDirectory();
    }
    return dir + "Resources/";
}

bool pathExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// The resource root's answer for a file in a sub-directory of it, or empty.
std::string resourcePath(const std::string& directory, const std::string& file)
{
    if (file.empty())
    {
        return std::string();
    }
    // The directory is relative to the root, and a missing trailing slash is added. For example,
    // "fonts" and "a.ttf" give ROOT/fonts/a.ttf.
    std::string path = KLFileUtilsIOS::getResourceRoot() + directory;
    addTrailingSlash(path);
    path += file;
    return pathExists(path) ? path : std::string();
}

// Creates every missing directory of an absolute path (private to the user, as per-user
// data folders should be).
void makeDirectories(const std::string& path)
{
    // Creates each prefix ending before a slash. For example, /a/b/c/ makes /a, then /a/b, then
    // /a/b/c. Failures such as an existing directory are ignored.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    {
        ::mkdir(path.substr(0, slash).c_str(), 0700);
    }
    ::mkdir(path.c_str(), 0700);
}

std::string homeDirectory()
{
    // HOME is used only when absolute; otherwise the password database entry of the real user is
    // tried.
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
    {
        return home;
    }
    struct passwd entry;
    struct passwd* found = nullptr;
    char buffer[4096];
    // A buffer too small for the entry makes getpwuid_r fail, and the function then returns an
    // empty string.
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof(buffer), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] == '/')
    {
        return found->pw_dir;
    }
    return std::string();
}

// Numbers in temporary names, independent of the process locale.
std::string integerText(int64_t value)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

// Nesting of a dictionary being written; deeper means a container holds itself.
const int kMaxWriteDepth = 256;

// ---- engine containers into a property list ----

plist_t plistFromObject(KLObject* object, int depth, bool* ok);

plist_t plistFromDictionary(KLDictionary* dict, int depth, bool* ok)
{
    // The node is made before the checks, so a null or integer-keyed dictionary still becomes an
    // empty dictionary.
    plist_t node = plist_new_dict();
    // A property-list dictionary has text keys only: entries of an integer-keyed dictionary
    // have no key to be written under.
    if (dict == nullptr || dict->getDictType() != KLDictionary::kKLDictStr)
    {
        return node;
    }
    KLDictElement* element = nullptr;
    KLDICT_FOREACH(dict, element)
    {
        // A value that cannot be converted returns null and is left out, and the rest of the
        // dictionary is still written.
        plist_t value = plistFromObject(element->getObject(), depth + 1, ok);
        if (value != nullptr)
        {
            plist_dict_set_item(node, element->getStrKey(), value);
        }
    }
    return node;
}

plist_t plistFromObject(KLObject* object, int depth, bool* ok)
{
    // The root dictionary is at depth 0 and each level of nesting adds 1. Reaching depth 257 marks
    // the whole write as failed through ok.
    if (depth > kMaxWriteDepth)
    {
        // Only a container that holds itself gets this deep.
        *ok = false;
        return nullptr;
    }
    if (auto* dict = dynamic_cast<KLDictionary*>(object))
    {
        return plistFromDictionary(dict, depth, ok);
    }
    if (auto* string = dynamic_cast<KLString*>(object))
    {
        return plist_new_string(string->getCString());
    }
    // The library's integer is 64 bits wide and written signed.
    if (auto* integer = dynamic_cast<KLInteger*>(object))
    {
        return plist_new_uint(static_cast<uint64_t>(static_cast<int64_t>(integer->getValue())));
    }
    if (auto* real = dynamic_cast<KLDouble*>(object))
    {
        return plist_new_real(real->getValue());
    }
    if (auto* truth = dynamic_cast<KLBool*>(object))
    {
        return plist_new_bool(truth->getValue() ? 1 : 0);
    }
    if (auto* array = dynamic_cast<KLArray*>(object))
    {
        plist_t node = plist_new_array();
        KLObject* element = nullptr;
        KLARRAY_FOREACH(array, element)
        {
            plist_t value = plistFromObject(element, depth + 1, ok);
            if (value != nullptr)
            {
                plist_array_append_item(node, value);
            }
        }
        return node;
    }
    // Types other than the six handled here give null and are skipped by the caller.
    return nullptr;
}

bool writeAll(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        ssize_t written = ::write(fd, data + done, size - done);
        // A write interrupted by a signal is retried; a zero-length write is treated as failure so
        // the loop cannot spin.
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

// Writes a temporary file beside the target and renames it over the target, so the target
// holds either its old content or the complete new one, never a partial write.
bool writeFileAtomically(const std::string& path, const char* data, size_t size)
{
    // The name holds the process id and a counter that increases across calls. For example,
    // data.plist gets data.plist.tmp1234.1, then .2 on the next attempt.
    static unsigned int counter = 0;
    std::string tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        tempPath = path + ".tmp" + integerText(::getpid()) + "." + integerText(++counter);
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name clash is retried, with up to 100 names; any other open error ends the write
        // at once.
        if (fd < 0 && errno != EEXIST)
        {
            return false;
        }
    }
    if (fd < 0)
    {
        return false;
    }
    // The data is flushed to disk before the rename, so the renamed file holds it in full.
    bool written = writeAll(fd, data, size) && ::fsync(fd) == 0;
    // A failed close also counts as a failed write, and the temporary file is then removed instead
    // of renamed.
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(tempPath.c_str(), path.c_str()) != 0)
    {
        ::unlink(tempPath.c_str());
        return false;
    }
    return true;
}

} // namespace

KLFileUtils* KLFileUtils::sharedFileUtils()
{
    // The shared instance is made and initialized on first use and is never replaced here.
    if (sm_pSharedFileUtils == nullptr)
    {
        sm_pSharedFileUtils = new KLFileUtilsIOS();
        sm_pSharedFileUtils->init();
    }
    return sm_pSharedFileUtils;
}

void KLFileUtilsIOS::setResourceRoot(const std::string& directory)
{
    // An empty directory restores the default root. Otherwise it is made absolute now, and cached
    // lookups made under the old root are purged.
    processPaths().resourceRoot = directory.empty() ? std::string() : absoluteDirectory(directory);
    if (sm_pSharedFileUtils != nullptr)
    {
        sm_pSharedFileUtils->purgeCachedEntries();
    }
}

std::string KLFileUtilsIOS::getResourceRoot()
{
    const std::string& root = processPaths().resourceRoot;
    if (!root.empty())
    {
        return root;
    }
    // The default is computed once and kept for the life of the process.
    static const std::string* fallback = new std::string(defaultResourceRoot());
    return *fallback;
}

void KLFileUtilsIOS::setWritablePath(const std::string& directory)
{
    processPaths().writableOverride = directory.empty() ? std::string() : absoluteDirectory(directory);
}

std::string KLFileUtilsIOS::getWritablePath()
{
    // The override is used as given, without the application folder appended.
    std::string path = processPaths().writableOverride;
    if (path.empty())
    {
        // Relative values of XDG_DATA_HOME are invalid by the base-directory rules.
        const char* dataHome = std::getenv("XDG_DATA_HOME");
        if (dataHome != nullptr && dataHome[0] == '/')
        {
            path = dataHome;
        }
        else
        {
            std::string home = homeDirectory();
            // Without a home directory, the data folder is placed under the working directory.
            path = home.empty() ? currentDirectory() : home;
            addTrailingSlash(path);
            path += ".local/share";
        }
        addTrailingSlash(path);
        path += kAppDirectoryName;
        path += '/';
    }
    // The directories are created on every call, so the returned path exists whenever mkdir
    // succeeds.
    makeDirectories(path);
    return path;
}

bool KLFileUtilsIOS::isFileExist(const std::string& strFilePath)
{
    if (strFilePath.empty())
    {
        return false;
    }
    if (strFilePath[0] == '/')
    {
        return pathExists(strFilePath);
    }
    // A relative path is split at its last slash into a root-relative directory and a file. A path
    // ending in '/' has an empty file name and so reports false.
    size_t slash = strFilePath.find_last_of('/');
    if (slash == std::string::npos)
    {
        return !resourcePath(std::string(), strFilePath).empty();
    }
    return !resourcePath(strFilePath.substr(0, slash + 1), strFilePath.substr(slash + 1)).empty();
}

std::string KLFileUtilsIOS::getFullPathForDirectoryAndFilename(const std::string& strDirectory,
                                                               const std::string& strFilename)
{
    if (strFilename.empty())
    {
        // No file is named: a search directory on its own is no resource.
        return std::string();
    }
    if (!strDirectory.empty() && strDirectory[0] == '/')
    {
        // No separator is added, so an absolute directory must end in '/'.
        std::string path = strDirectory + strFilename;
        return pathExists(path) ? path : std::string();
    }
    return resourcePath(strDirectory, strFilename);
}

KLDictionary* KLFileUtilsIOS::createDictionaryWithData(const unsigned char* data, size_t size)
{
    return klPropertyListRootAs<KLDictionary>(klPropertyListRead(data, size));
}

KLArray* KLFileUtilsIOS::createArrayWithData(const unsigned char* data, size_t size)
{
    return klPropertyListRootAs<KLArray>(klPropertyListRead(data, size));
}

KLDictionary* KLFileUtilsIOS::createKLDictionaryWithContentsOfFile(const std::string& filename)
{
    unsigned long size = 0;
    // getFileData's buffer is released with delete[] after parsing.
    unsigned char* data = getFileData(filename.c_str(), "rb", &size);
    if (data == nullptr)
    {
        return nullptr;
    }
    KLDictionary* dict = createDictionaryWithData(data, size);
    delete[] data;
    return dict;
}

KLArray* KLFileUtilsIOS::createKLArrayWithContentsOfFile(const std::string& filename)
{
    unsigned long size = 0;
    unsigned char* data = getFileData(filename.c_str(), "rb", &size);
    // A missing or unreadable file still yields an array: a new empty one is returned rather than
    // null.
    KLArray* array = data != nullptr ? createArrayWithData(data, size) : nullptr;
    delete[] data;
    return array != nullptr ? array : new KLArray();
}

bool KLFileUtilsIOS::writeToFile(KLDictionary* dict, const std::string& fullPath)
{
    bool ok = true;
    // ok turns false only when nesting exceeds the depth limit; unsupported values are dropped
    // without affecting it.
    plist_t root = plistFromDictionary(dict, 0, &ok);
    char* xml = nullptr;
    uint32_t length = 0;
    if (ok)
    {
        plist_to_xml(root, &xml, &length);
    }
    // The tree is freed in every case; when conversion was skipped or failed, xml stays null and
    // nothing is written.
    plist_free(root);
    if (xml == nullptr)
    {
        return false;
    }
    bool written = writeFileAtomically(fullPath, xml, length);
    plist_to_xml_free(xml);
    return written;
}

} // namespace kiln

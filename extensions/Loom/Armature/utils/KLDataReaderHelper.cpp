#include "extensions/Loom/Armature/utils/KLDataReaderHelper.h"

#include "kiln/platform/KLFileUtils.h"

#include <algorithm>
#include <vector>

namespace kiln
{
namespace extension
{

namespace
{

KLDataReaderHelper* s_sharedReader = nullptr;

// Every path accepted by addDataFromFile, spelled as the caller gave it, in order of
// acceptance; never two equal entries. It outlives the reader instance: only purge empties it.
std::vector<std::string>& loadedConfigFiles()
{
    static std::vector<std::string> files;
    return files;
}

std::string basePathOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// From the last "." of the whole path, also one inside a folder name.
std::string extensionOf(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string readWholeFile(const std::string& path, const char* mode)
{
    KLFileUtils* files = KLFileUtils::sharedFileUtils();
    const std::string fullPath = files->fullPathForFilename(path.c_str());
    unsigned long size = 0;
    unsigned char* bytes = files->getFileData(fullPath.c_str(), mode, &size);
    std::string content;
    if (bytes != nullptr)
    {
        content.assign(reinterpret_cast<const char*>(bytes), size);
    }
    delete[] bytes;
    return content;
}

} // namespace

KLDataReaderHelper* KLDataReaderHelper::sharedDataReaderHelper()
{
    if (s_sharedReader == nullptr)
    {
        s_sharedReader = new KLDataReaderHelper();
    }
    return s_sharedReader;
}

void KLDataReaderHelper::purge()
{
    loadedConfigFiles().clear();
    if (s_sharedReader != nullptr)
    {
        KLDataReaderHelper* reader = s_sharedReader;
        s_sharedReader = nullptr;
        reader->release();
    }
}

void KLDataReaderHelper::addDataFromFile(const char* filePath)
{
    if (filePath == nullptr)
    {
        return;
    }
    const std::string path(filePath);
    std::vector<std::string>& loaded = loadedConfigFiles();
    if (std::find(loaded.begin(), loaded.end(), path) != loaded.end())
    {
        return;
    }
    // Recorded before reading: a file that fails to load is not tried again until removed.
    loaded.push_back(path);

    const std::string extension = extensionOf(path);
    // Writable: the binary reader's container rewrites some texts in place.
    std::string content = readWholeFile(path, extension == ".csb" ? "rb" : "r");

    _DataInfo dataInfo;
    dataInfo.configFilePath = path;
    dataInfo.baseFilePath = basePathOf(path);

    if (extension == ".xml")
    {
        addDataFromCache(content.c_str(), &dataInfo);
    }
    else if (extension == ".json" || extension == ".ExportJson")
    {
        addDataFromJsonCache(content.c_str(), &dataInfo);
    }
    else if (extension == ".csb")
    {
        addDataFromBinaryCache(content.data(), content.size(), &dataInfo);
    }
}

void KLDataReaderHelper::removeConfigFile(const char* configFile)
{
    if (configFile == nullptr)
    {
        return;
    }
    std::vector<std::string>& loaded = loadedConfigFiles();
    const auto last = std::find(loaded.rbegin(), loaded.rend(), std::string(configFile));
    if (last != loaded.rend())
    {
        loaded.erase(std::next(last).base());
    }
}

} // namespace extension
} // namespace kiln

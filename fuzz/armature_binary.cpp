// fuzz-module: kiln_armature
// Binary armature file bytes read into the armature data manager, every record it added walked,
// then the file removed again and the caches purged. Sprite-sheet loading stays off (it is
// switched on only by adding a file from disk), so no file is opened.
#include "ArmatureFuzzSupport.h"
#include "FuzzSupport.h"
#include "extensions/Loom/Armature/utils/KLDataReaderHelper.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace kiln;
using namespace kiln::extension;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* const configPath = "fuzz/hero.csb";
    kiln::fuzz::DrainPoolAfterInput drain;
    // A writable copy of exactly the input's length, as the data reader hands over a file.
    std::vector<char> content(data, data + size);
    _DataInfo dataInfo;
    dataInfo.configFilePath = configPath;
    dataInfo.baseFilePath = "fuzz/";
    KLDataReaderHelper::addDataFromBinaryCache(content.data(), content.size(), &dataInfo);
    kiln::fuzz::walkAndRemove(configPath);
    return 0;
}

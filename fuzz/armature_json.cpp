// fuzz-module: kiln_armature
// JSON armature file text read into the armature data manager, every record it added walked,
// then the file removed again and the caches purged. Sprite-sheet loading stays off (it is
// switched on only by adding a file from disk), so no file is opened.
#include "ArmatureFuzzSupport.h"
#include "FuzzSupport.h"
#include "extensions/Loom/Armature/utils/KLDataReaderHelper.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace kiln;
using namespace kiln::extension;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* const configPath = "fuzz/hero.ExportJson";
    kiln::fuzz::DrainPoolAfterInput drain;
    const std::string text(reinterpret_cast<const char*>(data), size);
    _DataInfo dataInfo;
    dataInfo.configFilePath = configPath;
    dataInfo.baseFilePath = "fuzz/";
    KLDataReaderHelper::addDataFromJsonCache(text.c_str(), &dataInfo);
    kiln::fuzz::walkAndRemove(configPath);
    return 0;
}

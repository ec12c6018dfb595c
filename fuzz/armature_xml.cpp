// fuzz-module: kiln_armature
// XML armature file text read into the armature data manager, every record it added walked,
// then the file removed again and the caches purged. The XML form names no sprite sheets, so no
// file is opened.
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
    const char* const configPath = "fuzz/hero.xml";
    kiln::fuzz::DrainPoolAfterInput drain;
    const std::string text(reinterpret_cast<const char*>(data), size);
    _DataInfo dataInfo;
    dataInfo.configFilePath = configPath;
    dataInfo.baseFilePath = "fuzz/";
    KLDataReaderHelper::addDataFromCache(text.c_str(), &dataInfo);
    kiln::fuzz::walkAndRemove(configPath);
    return 0;
}

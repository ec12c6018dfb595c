// fuzz-module: kiln_core
// Tile-map files built into tile maps: the bytes are written as map.tmx into a private folder
// that also holds a tileset image (tiles.png) and a tileset file (ext.tsx), so that inputs can
// name both, or the map itself, as sources. A GPU limit of 1024 pixels per side is installed,
// as the running program has one once its GL view exists.
#include "FuzzSupport.h"

#include "kiln/platform/KLConfiguration.h"
#include "kiln/tilemap_parallax_nodes/KLTMXTiledMap.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

const unsigned char kTilesPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x10, 0x00, 0x00, 0x00, 0x10, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x91, 0x68, 0x36, 0x00, 0x00, 0x00,
    0x1f, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8, 0xcf, 0xc0, 0x80, 0x15, 0x31, 0xfc, 0x27, 0x11, 0x8d,
    0x6a, 0xa0, 0x48, 0x03, 0x2e, 0x19, 0x5c, 0x60, 0x54, 0x03, 0x4d, 0x34, 0x00, 0x00, 0x3b, 0x4e, 0x7e, 0x90,
    0x8d, 0x9f, 0x44, 0xe2, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

const char kTileset[] = "<tileset name=\"ext\" tilewidth=\"8\" tileheight=\"8\" spacing=\"1\" margin=\"1\">"
                        "<image source=\"tiles.png\"/><tile id=\"1\"><properties><property name=\"a\" value=\"b\"/>"
                        "</properties></tile></tileset>";

const char* fakeGetString(unsigned int /*name*/)
{
    return "";
}

void fakeGetInteger(unsigned int name, int* value)
{
    *value = name == 0x0D33 ? 1024 : 0;
}

void writeFile(const std::string& path, const void* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
    {
        std::abort();
    }
    if (size > 0)
    {
        std::fwrite(data, 1, size, file);
    }
    std::fclose(file);
}

std::string setUp()
{
    kiln::KLConfiguration::setGLQueries({fakeGetString, fakeGetInteger});
    kiln::KLConfiguration::sharedConfiguration()->gatherGPUInfo();
    const std::string dir = kiln::fuzz::scratchFolder() + "/";
    writeFile(dir + "tiles.png", kTilesPng, sizeof(kTilesPng));
    writeFile(dir + "ext.tsx", kTileset, sizeof(kTileset) - 1);
    return dir + "map.tmx";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const kiln::fuzz::DrainPoolAfterInput drain;
    static const std::string mapPath = setUp();
    writeFile(mapPath, data, size);
    if (kiln::KLTMXTiledMap* map = kiln::KLTMXTiledMap::create(mapPath.c_str()))
    {
        (void)map->getChildrenCount();
    }
    return 0;
}

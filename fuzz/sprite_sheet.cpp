// fuzz-module: kiln_core
// Sprite-sheet property-list bytes (XML or binary, frame formats 0 to 3 with aliases, read with
// the fuzz targets' least expansion) loaded into the sprite-frame cache, looked up by every name
// they list and removed again. The frames go onto a texture object that never reaches GL, so no
// context is needed.
#include "FuzzSupport.h"
#include "PropertyListFuzzSupport.h"

#include "kiln/base/KLArray.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLString.h"
#include "kiln/sprites/KLSpriteFrame.h"
#include "kiln/sprites/KLSpriteFrameCache.h"
#include "kiln/textures/KLTexture2D.h"

#include <cstddef>
#include <cstdint>

namespace
{

// Touches every value of the frame, so that the sanitizers see any bad one.
float sumOf(kiln::KLSpriteFrame* frame)
{
    if (frame == nullptr)
    {
        return 0.0f;
    }
    const kiln::KLRect& rect = frame->getRect();
    return rect.origin.x + rect.origin.y + rect.size.width + rect.size.height + frame->getOffset().x +
           frame->getOffset().y + frame->getOriginalSize().width + frame->getOriginalSize().height +
           (frame->isRotated() ? 1.0f : 0.0f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const kiln::fuzz::DrainPoolAfterInput drain;
    kiln::KLDictionary* sheet = kiln::fuzz::readPropertyListDictionary(data, size);
    if (sheet == nullptr)
    {
        return 0;
    }
    kiln::KLTexture2D* texture = new kiln::KLTexture2D();
    kiln::KLSpriteFrameCache* cache = kiln::KLSpriteFrameCache::sharedSpriteFrameCache();
    cache->addSpriteFramesWithDictionary(sheet, texture);

    volatile float sink = 0.0f;
    if (auto* frames = dynamic_cast<kiln::KLDictionary*>(sheet->objectForKey("frames")))
    {
        kiln::KLDictElement* element = nullptr;
        KLDICT_FOREACH(frames, element)
        {
            sink = sink + sumOf(cache->spriteFrameByName(element->getStrKey()));
            auto* frame = dynamic_cast<kiln::KLDictionary*>(element->getObject());
            auto* aliases = frame != nullptr ? dynamic_cast<kiln::KLArray*>(frame->objectForKey("aliases")) : nullptr;
            kiln::KLObject* alias = nullptr;
            KLARRAY_FOREACH(aliases, alias)
            {
                if (auto* name = dynamic_cast<kiln::KLString*>(alias))
                {
                    sink = sink + sumOf(cache->spriteFrameByName(name->getCString()));
                }
            }
        }
    }
    (void)sink;

    cache->removeSpriteFramesFromDictionary(sheet);
    sheet->release();
    kiln::KLSpriteFrameCache::purgeSharedSpriteFrameCache();
    texture->release();
    return 0;
}

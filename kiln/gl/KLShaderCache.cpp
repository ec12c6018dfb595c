/*
 * Creates the shared cache on first use and fills it by building one program for each built-in
 * type, from a table of sources and attribute flags. Each program is stored in a dictionary under
 * its key, and the builder then drops its own creation reference. programForKey hands back the
 * stored pointer as it is, so a caller that keeps a program past a purge retains it itself, as the
 * drawing primitives do. Purging releases the cache, and its destructor releases the dictionary.
 */
#include "kiln/gl/KLShaderCache.h"

#include "kiln/base/KLDictionary.h"
#include "kiln/gl/KLGLProgram.h"
#include "kiln/gl/klGLShaders.h"

namespace kiln
{

namespace
{
KLShaderCache* s_sharedShaderCache = nullptr;

// Holds the pair of sources and the fixed attribute indices to bind; a flag left false means the
// vertex shader lacks that attribute.
struct BuiltinProgram
{
    const char* key;
    const GLchar* vertex;
    const GLchar* fragment;
    bool position;
    bool color;
    bool texCoords;
};

// Indexed by the program type.
const BuiltinProgram kBuiltinPrograms[kKLShaderType_MAX] = {
    {kKLShader_PositionTextureColor, klPositionTextureColor_vert, klPositionTextureColor_frag, true, true, true},
    {kKLShader_PositionTextureColorAlphaTest, klPositionTextureColor_vert, klPositionTextureColorAlphaTest_frag, true,
     true, true},
    {kKLShader_PositionColor, klPositionColor_vert, klPositionColor_frag, true, true, false},
    {kKLShader_PositionTexture, klPositionTexture_vert, klPositionTexture_frag, true, false, true},
    {kKLShader_PositionTexture_uColor, klPositionTexture_vert, klPositionTexture_uColor_frag, true, false, true},
    {kKLShader_PositionTextureA8Color, klPositionTextureColor_vert, klPositionTextureA8Color_frag, true, true, true},
    {kKLShader_Position_uColor, klPosition_uColor_vert, klPosition_uColor_frag, true, false, false},
    {kKLShader_PositionLengthTextureColor, klPositionColorLengthTexture_vert, klPositionColorLengthTexture_frag, true,
     true, true},
    {kKLShader_ControlSwitch, klPositionTextureColor_vert, klControlSwitch_frag, true, true, true},
};
} // namespace

KLShaderCache::KLShaderCache() : m_pPrograms(nullptr) {}

KLShaderCache::~KLShaderCache()
{
    if (m_pPrograms != nullptr)
    {
        m_pPrograms->release();
    }
}

KLShaderCache* KLShaderCache::sharedShaderCache()
{
    if (s_sharedShaderCache == nullptr)
    {
        // The first call builds and compiles every program, so a GL context must be current by
        // then.
        s_sharedShaderCache = new KLShaderCache();
        s_sharedShaderCache->init();
    }
    return s_sharedShaderCache;
}

void KLShaderCache::purgeSharedShaderCache()
{
    if (s_sharedShaderCache != nullptr)
    {
        s_sharedShaderCache->release();
        s_sharedShaderCache = nullptr;
    }
}

bool KLShaderCache::init()
{
    m_pPrograms = new KLDictionary();
    loadDefaultShaders();
    return true;
}

void KLShaderCache::loadDefaultShaders()
{
    for (int type = 0; type < kKLShaderType_MAX; ++type)
    {
        KLGLProgram* program = new KLGLProgram();
        loadDefaultShader(program, type);
        m_pPrograms->setObject(program, kBuiltinPrograms[type].key);
        // The dictionary now holds the program, so the reference from new is dropped here.
        program->release();
    }
}

void KLShaderCache::loadDefaultShader(KLGLProgram* program, int type)
{
    // Guards the table index; a type outside the enum builds nothing.
    if (type < 0 || type >= kKLShaderType_MAX)
    {
        return;
    }
    const BuiltinProgram& builtin = kBuiltinPrograms[type];
    program->initWithVertexShaderByteArray(builtin.vertex, builtin.fragment);
    if (builtin.position)
    {
        program->addAttribute(kKLAttributeNamePosition, kKLVertexAttrib_Position);
    }
    if (builtin.color)
    {
        program->addAttribute(kKLAttributeNameColor, kKLVertexAttrib_Color);
    }
    if (builtin.texCoords)
    {
        program->addAttribute(kKLAttributeNameTexCoord, kKLVertexAttrib_TexCoords);
    }
    // Attributes are bound before linking, which is what makes the fixed indices hold in every
    // program.
    program->link();
    program->updateUniforms();
}

KLGLProgram* KLShaderCache::programForKey(const char* key)
{
    // A null key returns null before the dictionary is consulted.
    if (key == nullptr)
    {
        return nullptr;
    }
    return static_cast<KLGLProgram*>(m_pPrograms->objectForKey(key));
}

} // namespace kiln

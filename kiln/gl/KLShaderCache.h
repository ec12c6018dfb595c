#pragma once
// The built-in GL programs, built once and handed out by key. Nodes keep the program they draw
// with; the cache keeps every built-in program until it is purged. Main thread only.

#include "kiln/base/KLObject.h"

namespace kiln
{

class KLDictionary;
class KLGLProgram;

// The keys of the built-in programs.
#define kKLShader_PositionTextureColor "ShaderPositionTextureColor"
#define kKLShader_PositionTextureColorAlphaTest "ShaderPositionTextureColorAlphaTest"
#define kKLShader_PositionColor "ShaderPositionColor"
#define kKLShader_PositionTexture "ShaderPositionTexture"
#define kKLShader_PositionTexture_uColor "ShaderPositionTexture_uColor"
#define kKLShader_PositionTextureA8Color "ShaderPositionTextureA8Color"
#define kKLShader_Position_uColor "ShaderPosition_uColor"
#define kKLShader_PositionLengthTextureColor "ShaderPositionLengthTextureColor"
#define kKLShader_ControlSwitch "Shader_ControlSwitch"

// The built-in program types, in the order they are built.
enum
{
    kKLShaderType_PositionTextureColor,
    kKLShaderType_PositionTextureColorAlphaTest,
    kKLShaderType_PositionColor,
    kKLShaderType_PositionTexture,
    kKLShaderType_PositionTexture_uColor,
    kKLShaderType_PositionTextureA8Color,
    kKLShaderType_Position_uColor,
    kKLShaderType_PositionLengthTextureColor,
    kKLShaderType_ControlSwitch,
    kKLShaderType_MAX,
};

class KLShaderCache : public KLObject
{
public:
    KLShaderCache();
    ~KLShaderCache() override;

    // The cache, created with every built-in program on the first call.
    static KLShaderCache* sharedShaderCache();
    // Releases the cache and its programs (nodes still holding one keep it); the next
    // sharedShaderCache builds them again.
    static void purgeSharedShaderCache();

    bool init();
    // Builds the built-in programs and stores each under its key.
    void loadDefaultShaders();
    // The program stored under the key; null for an unknown key.
    KLGLProgram* programForKey(const char* key);

private:
    // Compiles, binds the attributes of and links one built-in program; an unknown type does
    // nothing.
    void loadDefaultShader(KLGLProgram* program, int type);

    KLDictionary* m_pPrograms;

    KLShaderCache(const KLShaderCache&) = delete;
    KLShaderCache& operator=(const KLShaderCache&) = delete;
};

} // namespace kiln

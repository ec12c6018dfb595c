#pragma once
// The loader of ETC1 ".pkm" texture files. This platform has no ETC decoder or GL support for
// the format, so loading always fails; the class keeps its place so that the texture cache
// recognises such files by name and refuses them. Main thread only.

#include "kiln/base/KLObject.h"

#include <GLES2/gl2.h>

namespace kiln
{

class KLTextureETC : public KLObject
{
public:
    KLTextureETC();
    ~KLTextureETC() override;

    // Always false on this platform.
    bool initWithFile(const char* file);

    GLuint getName() const { return m_uName; }
    unsigned int getWidth() const { return m_uWidth; }
    unsigned int getHeight() const { return m_uHeight; }

private:
    KLTextureETC(const KLTextureETC&) = delete;
    KLTextureETC& operator=(const KLTextureETC&) = delete;

    GLuint m_uName;
    unsigned int m_uWidth;
    unsigned int m_uHeight;
};

} // namespace kiln

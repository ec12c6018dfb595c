#pragma once
// Small interfaces mixed into drawable nodes, so that code can set a blend function, a text or
// a texture without knowing the node's class.

#include "kiln/base/KLTypes.h"

namespace kiln
{

class KLTexture2D;

class KLBlendProtocol
{
public:
    virtual void setBlendFunc(_klBlendFunc blendFunc) = 0;
    virtual _klBlendFunc getBlendFunc() const = 0;

protected:
    // Nodes are destroyed through their own classes, never through these interfaces.
    ~KLBlendProtocol() = default;
};

// A node drawing one texture.
class KLTextureProtocol : public KLBlendProtocol
{
public:
    virtual KLTexture2D* getTexture() const = 0;
    virtual void setTexture(KLTexture2D* texture) = 0;

protected:
    ~KLTextureProtocol() = default;
};

// The text of a label.
class KLLabelProtocol
{
public:
    virtual void setString(const char* label) = 0;
    virtual const char* getString() const = 0;

protected:
    ~KLLabelProtocol() = default;
};

} // namespace kiln

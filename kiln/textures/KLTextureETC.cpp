/*
 * Stands for ETC-compressed textures, which never load here: initWithFile always returns false.
 */
#include "kiln/textures/KLTextureETC.h"

namespace kiln
{

KLTextureETC::KLTextureETC() : m_uName(0), m_uWidth(0), m_uHeight(0) {}

KLTextureETC::~KLTextureETC() = default;

bool KLTextureETC::initWithFile(const char* /*file*/)
{
    return false;
}

} // namespace kiln

/*
 * A lazily created configuration singleton that keeps engine and GPU facts both in typed fields
 * and in a dictionary of boxed values. sharedConfiguration builds it and runs init, which fills
 * the engine entries. gatherGPUInfo later reads GL through the function pointers installed by
 * setGLQueries, writing each fact to its field and to the dictionary. The typed getters read back
 * through valueForKey and convert by the dynamic type of the stored object, falling back to the
 * caller's default.
 */
#include "kiln/platform/KLConfiguration.h"

#include "kiln/base/KLBool.h"
#include "kiln/base/KLDictionary.h"
#include "kiln/base/KLDouble.h"
#include "kiln/base/KLInteger.h"
#include "kiln/base/KLString.h"
#include "kiln/base/KLVersion.h"

namespace kiln
{

namespace
{

// The GL enumerants that gatherGPUInfo asks for; kiln_core does not link GL itself.
constexpr unsigned int kGLVendor = 0x1F00;
constexpr unsigned int kGLRenderer = 0x1F01;
constexpr unsigned int kGLVersion = 0x1F02;
constexpr unsigned int kGLExtensions = 0x1F03;
constexpr unsigned int kGLMaxTextureSize = 0x0D33;
constexpr unsigned int kGLMaxCombinedTextureImageUnits = 0x8B4D;
constexpr unsigned int kGLMaxSamplesApple = 0x8D57;

// The lazily made instance; purgeConfiguration nulls it before releasing, so the next request
// builds a fresh one.
KLConfiguration* s_pSharedConfiguration = nullptr;
// Both pointers are null until setGLQueries installs them, and gatherGPUInfo checks both.
KLGLQueries s_glQueries = {nullptr, nullptr};

} // namespace

KLConfiguration::KLConfiguration()
    : m_nMaxTextureSize(0), m_nMaxModelviewStackDepth(0), m_bSupportsPVRTC(false), m_bSupportsNPOT(false),
      m_bSupportsBGRA8888(false), m_bSupportsDiscardFramebuffer(false), m_bSupportsShareableVAO(false),
      m_nMaxSamplesAllowed(0), m_nMaxTextureUnits(0), m_bHasGlExtensions(false), m_pValueDict(nullptr)
{
}

KLConfiguration::~KLConfiguration()
{
    if (m_pValueDict != nullptr)
    {
        m_pValueDict->release();
    }
}

KLConfiguration* KLConfiguration::sharedConfiguration()
{
    if (s_pSharedConfiguration == nullptr)
    {
        s_pSharedConfiguration = new KLConfiguration();
        // init replaces the dictionary, so calling it again after gathering would drop the GPU
        // entries while the fields keep their values.
        s_pSharedConfiguration->init();
    }
    return s_pSharedConfiguration;
}

void KLConfiguration::purgeConfiguration()
{
    if (s_pSharedConfiguration != nullptr)
    {
        KLConfiguration* configuration = s_pSharedConfiguration;
        s_pSharedConfiguration = nullptr;
        configuration->release();
    }
}

void KLConfiguration::setGLQueries(const KLGLQueries& queries)
{
    s_glQueries = queries;
}

bool KLConfiguration::init()
{
    if (m_pValueDict != nullptr)
    {
        m_pValueDict->release();
    }
    m_pValueDict = KLDictionary::create();
    // The retain taken here is dropped by the destructor or by a repeated init.
    m_pValueDict->retain();

    setString("kiln.version", kilnVersion());
    setBool("kiln.compiled_with_profiler", false);
    setBool("kiln.compiled_with_gl_state_cache", true);
    return true;
}

void KLConfiguration::setString(const char* key, const char* value)
{
    // A null value is stored as an empty string, so getCString then returns "" rather than the
    // caller's default.
    KLString* object = new KLString(value != nullptr ? value : "");
    m_pValueDict->setObject(object, key);
    object->release();
}

void KLConfiguration::setInteger(const char* key, int value)
{
    KLInteger* object = new KLInteger(value);
    m_pValueDict->setObject(object, key);
    object->release();
}

void KLConfiguration::setBool(const char* key, bool value)
{
    KLBool* object = new KLBool(value);
    m_pValueDict->setObject(object, key);
    object->release();
}

void KLConfiguration::gatherGPUInfo()
{
    // Without both queries every GPU field keeps its constructor value, zero or false, and the
    // dictionary holds only the engine entries.
    if (s_glQueries.getString == nullptr || s_glQueries.getInteger == nullptr)
    {
        return;
    }

    setString("gl.vendor", s_glQueries.getString(kGLVendor));
    setString("gl.renderer", s_glQueries.getString(kGLRenderer));
    setString("gl.version", s_glQueries.getString(kGLVersion));

    const char* extensions = s_glQueries.getString(kGLExtensions);
    // With no extension text, checkForGLExtension answers false for every name, even an empty one.
    m_bHasGlExtensions = extensions != nullptr;
    m_sGlExtensions = extensions != nullptr ? extensions : "";

    // getInteger writes straight into the field, which also feeds the dictionary entry on the next
    // line.
    s_glQueries.getInteger(kGLMaxTextureSize, &m_nMaxTextureSize);
    setInteger("gl.max_texture_size", m_nMaxTextureSize);
    s_glQueries.getInteger(kGLMaxCombinedTextureImageUnits, &m_nMaxTextureUnits);
    setInteger("gl.max_texture_units", m_nMaxTextureUnits);
    s_glQueries.getInteger(kGLMaxSamplesApple, &m_nMaxSamplesAllowed);
    setInteger("gl.max_samples_allowed", m_nMaxSamplesAllowed);

    m_bSupportsPVRTC = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    setBool("gl.supports_PVRTC", m_bSupportsPVRTC);
    // NPOT support is recorded as true without asking the driver.
    m_bSupportsNPOT = true;
    setBool("gl.supports_NPOT", m_bSupportsNPOT);
    m_bSupportsBGRA8888 = checkForGLExtension("GL_IMG_texture_format_BGRA888");
    setBool("gl.supports_BGRA8888", m_bSupportsBGRA8888);
    m_bSupportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    setBool("gl.supports_discard_framebuffer", m_bSupportsDiscardFramebuffer);
    m_bSupportsShareableVAO = checkForGLExtension("vertex_array_object");
    setBool("gl.supports_vertex_array_object", m_bSupportsShareableVAO);
}

bool KLConfiguration::checkForGLExtension(const std::string& searchName) const
{
    // A plain substring search: a name found anywhere inside the text counts, including inside a
    // longer extension name, as with "vertex_array_object".
    return m_bHasGlExtensions && m_sGlExtensions.find(searchName) != std::string::npos;
}

KLObject* KLConfiguration::valueForKey(const char* key) const
{
    if (key == nullptr || m_pValueDict == nullptr)
    {
        return nullptr;
    }
    // A null result makes every dynamic_cast in the getters fail, so they return their defaults.
    return m_pValueDict->objectForKey(std::string(key));
}

const char* KLConfiguration::getCString(const char* key, const char* defaultValue) const
{
    if (const KLString* text = dynamic_cast<const KLString*>(valueForKey(key)))
    {
        return text->getCString();
    }
    return defaultValue;
}

bool KLConfiguration::getBool(const char* key, bool defaultValue) const
{
    KLObject* value = valueForKey(key);
    if (const KLBool* boolValue = dynamic_cast<const KLBool*>(value))
    {
        return boolValue->getValue();
    }
    if (const KLString* text = dynamic_cast<const KLString*>(value))
    {
        return text->boolValue();
    }
    return defaultValue;
}

double KLConfiguration::getNumber(const char* key, double defaultValue) const
{
    KLObject* value = valueForKey(key);
    // Tried in order: KLDouble, KLInteger, then KLString; for example gl.max_texture_size stored
    // as KLInteger 4096 reads as 4096.0.
    if (const KLDouble* doubleValue = dynamic_cast<const KLDouble*>(value))
    {
        return doubleValue->getValue();
    }
    if (const KLInteger* intValue = dynamic_cast<const KLInteger*>(value))
    {
        return intValue->getValue();
    }
    if (const KLString* text = dynamic_cast<const KLString*>(value))
    {
        return text->doubleValue();
    }
    return defaultValue;
}

} // namespace kiln

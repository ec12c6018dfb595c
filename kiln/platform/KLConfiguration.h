#pragma once
// The engine's compiled-in settings and the GPU's capabilities. The values dictionary holds
// the engine version, two build flags and, once a GL context exists, the GPU facts; start-up
// settings that it does not hold come from the getters' defaults. Main thread only.

#include "kiln/base/KLObject.h"

#include <string>

namespace kiln
{

class KLDictionary;

// How gatherGPUInfo reads the GPU: the GL view installs functions that query its current
// context (glGetString, glGetIntegerv). Until they are installed there is no context to ask
// and gathering does nothing, so no GL call is ever made without a context.
struct KLGLQueries
{
    const char* (*getString)(unsigned int name);
    void (*getInteger)(unsigned int name, int* value);
};

class KLConfiguration : public KLObject
{
public:
    // The shared instance, created and initialised on the first call.
    static KLConfiguration* sharedConfiguration();
    // Releases the shared instance; the next sharedConfiguration starts again.
    static void purgeConfiguration();

    // Installs (or, with null functions, removes) the GL queries behind gatherGPUInfo.
    static void setGLQueries(const KLGLQueries& queries);

    ~KLConfiguration() override;

    // Creates the values dictionary with the engine entries.
    bool init();
    // Reads the GPU facts from the current GL context into the fields and the dictionary.
    void gatherGPUInfo();

    int getMaxTextureSize() const { return m_nMaxTextureSize; }
    bool supportsPVRTC() const { return m_bSupportsPVRTC; }
    bool supportsNPOT() const { return m_bSupportsNPOT; }
    bool supportsBGRA8888() const { return m_bSupportsBGRA8888; }

    // The text of a KLString value; otherwise the default.
    const char* getCString(const char* key, const char* defaultValue = nullptr) const;
    // A KLBool's value or a KLString's truth value; otherwise the default.
    bool getBool(const char* key, bool defaultValue = false) const;
    // A KLDouble's or KLInteger's value or a KLString's decimal value; otherwise the default.
    double getNumber(const char* key, double defaultValue = 0.0) const;

    // True when the driver's extension text contains the name.
    bool checkForGLExtension(const std::string& searchName) const;

private:
    KLConfiguration();
    KLConfiguration(const KLConfiguration&) = delete;
    KLConfiguration& operator=(const KLConfiguration&) = delete;

    KLObject* valueForKey(const char* key) const;
    void setString(const char* key, const char* value);
    void setInteger(const char* key, int value);
    void setBool(const char* key, bool value);

    int m_nMaxTextureSize;
    int m_nMaxModelviewStackDepth;
    bool m_bSupportsPVRTC;
    bool m_bSupportsNPOT;
    bool m_bSupportsBGRA8888;
    bool m_bSupportsDiscardFramebuffer;
    bool m_bSupportsShareableVAO;
    int m_nMaxSamplesAllowed;
    int m_nMaxTextureUnits;
    // A copy of the driver's extension text: the driver's own string dies with its context.
    std::string m_sGlExtensions;
    bool m_bHasGlExtensions;
    KLDictionary* m_pValueDict;
};

} // namespace kiln

#include "kiln/platform/linux/KLFontRegistry.h"

#include "kiln/platform/KLFileUtils.h"

#include <algorithm>
#include <cctype>

namespace kiln
{

namespace
{

const char* const kSystemFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kCJKFontPath = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool hasFontFileExtension(const std::string& name)
{
    const std::string lower = lowerCase(name);
    for (const char* extension : {".ttf", ".otf", ".ttc"})
    {
        const size_t length = std::char_traits<char>::length(extension);
        if (lower.size() > length && lower.compare(lower.size() - length, length, extension) == 0)
        {
            return true;
        }
    }
    return false;
}

} // namespace

KLFontRegistry* KLFontRegistry::sharedFontRegistry()
{
    static KLFontRegistry* s_pRegistry = new KLFontRegistry();
    return s_pRegistry;
}

KLFontRegistry::KLFontRegistry() : m_library(nullptr), m_bFallbacksLoaded(false)
{
    if (FT_Init_FreeType(&m_library) != 0)
    {
        m_library = nullptr;
    }
}

std::string KLFontRegistry::fontStem(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    const size_t dot = last.find_last_of('.');
    if (dot != std::string::npos)
    {
        last.erase(dot);
    }
    return last;
}

FT_Face KLFontRegistry::openFace(const std::string& fullPath)
{
    if (m_library == nullptr)
    {
        return nullptr;
    }
    const auto found = m_facesByPath.find(fullPath);
    if (found != m_facesByPath.end())
    {
        return found->second;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(m_library, fullPath.c_str(), 0, &face) != 0)
    {
        face = nullptr;
    }
    else if (!FT_IS_SCALABLE(face))
    {
        // Sizes are free; a font of fixed bitmap sizes cannot follow them.
        FT_Done_Face(face);
        face = nullptr;
    }
    m_facesByPath[fullPath] = face;
    return face;
}

void KLFontRegistry::addName(const std::string& name, const std::string& fullPath)
{
    if (!name.empty())
    {
        // The first file registered under a name keeps it (a family's regular and bold
        // files share the family name).
        m_pathsByName.emplace(lowerCase(name), fullPath);
    }
}

std::string KLFontRegistry::resolveFontFile(const std::string& path)
{
    if (path.empty())
    {
        return std::string();
    }
    const std::string fullPath = KLFileUtils::sharedFileUtils()->fullPathForFilename(path.c_str());
    // A name that resolved nowhere comes back relative: never open it against the working
    // directory.
    if (fullPath.empty() || fullPath[0] != '/' || openFace(fullPath) == nullptr)
    {
        return std::string();
    }
    return fullPath;
}

bool KLFontRegistry::registerFontFile(const std::string& path)
{
    const std::string fullPath = resolveFontFile(path);
    if (fullPath.empty())
    {
        return false;
    }
    FT_Face face = openFace(fullPath);
    addName(fontStem(path), fullPath);
    const std::string family = face->family_name != nullptr ? face->family_name : "";
    addName(family, fullPath);
    if (!family.empty() && face->style_name != nullptr)
    {
        addName(family + " " + face->style_name, fullPath);
    }
    const char* postScriptName = FT_Get_Postscript_Name(face);
    if (postScriptName != nullptr)
    {
        addName(postScriptName, fullPath);
    }
    return true;
}

bool KLFontRegistry::registerFontAlias(const std::string& alias, const std::string& path)
{
    if (alias.empty())
    {
        return false;
    }
    const std::string fullPath = resolveFontFile(path);
    if (fullPath.empty())
    {
        return false;
    }
    m_pathsByName[lowerCase(alias)] = fullPath;
    return true;
}

FT_Face KLFontRegistry::systemFace()
{
    return openFace(kSystemFontPath);
}

FT_Face KLFontRegistry::faceForName(const char* fontName)
{
    if (fontName != nullptr && fontName[0] != '\0')
    {
        const std::string name(fontName);
        auto lookUp = [this](const std::string& key) -> FT_Face
        {
            const auto found = m_pathsByName.find(lowerCase(key));
            return found == m_pathsByName.end() ? nullptr : openFace(found->second);
        };
        const std::string stem = fontStem(name);
        FT_Face face = lookUp(stem);
        if (face == nullptr && hasFontFileExtension(name) && registerFontFile(name))
        {
            face = lookUp(stem);
        }
        if (face != nullptr)
        {
            return face;
        }
    }
    return systemFace();
}

const std::vector<FT_Face>& KLFontRegistry::fallbackFaces()
{
    if (!m_bFallbacksLoaded)
    {
        m_bFallbacksLoaded = true;
        for (const char* path : {kSystemFontPath, kCJKFontPath})
        {
            FT_Face face = openFace(path);
            if (face != nullptr)
            {
                m_fallbacks.push_back(face);
            }
        }
    }
    return m_fallbacks;
}

} // namespace kiln

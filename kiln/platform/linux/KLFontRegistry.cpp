/*
 * Keeps every font face the text rasteriser uses in one registry for the whole process, keyed by
 * full path so that each file is opened through FreeType at most once. Registration maps several
 * lower-case names to a full path, and faceForName turns a label's font name into a face through
 * that map. Font file names are registered on first use; other unknown names fall back to the
 * system font. Characters a face lacks are served first by the fixed fallback list, then by font
 * configuration queries whose answers, misses included, are cached per character. Shaping fonts
 * are built on first use per face and cached.
 */
#include "kiln/platform/linux/KLFontRegistry.h"

#include "kiln/platform/KLFileUtils.h"

#include <fontconfig/fontconfig.h>
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace kiln
{

namespace
{

// Absolute paths opened directly, not through the file utilities; a missing file only makes the
// face null and leaves the fallback list shorter.
const char* const kSystemFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kCJKFontPath = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

// Byte-wise ASCII lower-casing for case-blind name keys: "Foo Bold" gives "foo bold". The cast to
// unsigned char keeps std::tolower defined for bytes above 127.
std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool hasFontFileExtension(const std::string& name)
{
    const std::string lower = lowerCase(name);
    // "Font.TTF" lowers to "font.ttf", whose last four characters match ".ttf". A bare ".ttf"
    // fails because the name must be longer than the extension.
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
    // Created on first call and never deleted, so faces, shaping fonts and the FreeType library
    // outlive every caller.
    static KLFontRegistry* s_pRegistry = new KLFontRegistry();
    return s_pRegistry;
}

KLFontRegistry::KLFontRegistry() : m_library(nullptr), m_bFallbacksLoaded(false), m_bFontConfigReady(false)
{
    // On failure the library stays null. openFace then returns null for every path, so faceForName
    // yields null and character lookups never reach the font configuration.
    if (FT_Init_FreeType(&m_library) != 0)
    {
        m_library = nullptr;
    }
}

std::string KLFontRegistry::fontStem(const std::string& name)
{
    const size_t slash = name.find_last_of('/');
    // "fonts/a.b.ttf" keeps "a.b.ttf", and erasing from the last dot leaves "a.b". A name without
    // a dot after its last slash comes back whole.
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
    else if (!FT_IS_SCALABLE(face) && !isColorBitmapFace(face))
    {
        // Sizes are free; a monochrome font of fixed bitmap sizes cannot follow them (colour
        // bitmaps are scaled when drawn).
        FT_Done_Face(face);
        face = nullptr;
    }
    // Failures are cached as null as well, so an unreadable or rejected file is not opened again
    // on later lookups.
    m_facesByPath[fullPath] = face;
    return face;
}

void KLFontRegistry::addName(const std::string& name, const std::string& fullPath)
{
    // Empty names are skipped, so a face without a family name adds no empty key.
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
    // Hits the cache filled by resolveFontFile, so the face is not null here.
    FT_Face face = openFace(fullPath);
    // The stem comes from the path as given, not the resolved one, matching how faceForName looks
    // names up.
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
    // Assignment replaces an earlier mapping of the alias, unlike addName, where the first file to
    // claim a name keeps it.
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
        // Lookup is by stem, so "font/x.ttf", "x.ttf" and "x" all find the entry registered under
        // "x".
        const std::string stem = fontStem(name);
        FT_Face face = lookUp(stem);
        // Only names carrying a font file extension are registered on demand; the second lookup
        // then finds the stem that registerFontFile has just added.
        if (face == nullptr && hasFontFileExtension(name) && registerFontFile(name))
        {
            face = lookUp(stem);
        }
        if (face != nullptr)
        {
            return face;
        }
    }
    // Reached for a null or empty name, or an unknown one, and itself null when the system font
    // file cannot be opened.
    return systemFace();
}

const std::vector<FT_Face>& KLFontRegistry::fallbackFaces()
{
    if (!m_bFallbacksLoaded)
    {
        // Set before loading so that a list left short or empty by missing files is built only
        // once.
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

bool KLFontRegistry::isColorBitmapFace(FT_Face face)
{
    return face != nullptr && FT_HAS_COLOR(face) && !FT_IS_SCALABLE(face) && face->num_fixed_sizes > 0;
}

FT_Face KLFontRegistry::systemFaceForCharacter(char32_t character)
{
    return cachedFaceForCharacter(character, m_systemFaces, m_systemFacesByCharacter, false);
}

FT_Face KLFontRegistry::colorFaceForCharacter(char32_t character)
{
    return cachedFaceForCharacter(character, m_colorFaces, m_colorFacesByCharacter, true);
}

FT_Face KLFontRegistry::cachedFaceForCharacter(char32_t character, const std::vector<FT_Face>& openFaces,
                                               std::map<char32_t, FT_Face>& cache, bool colorOnly)
{
    // Misses are cached as null as well, so a character no installed font has never triggers a
    // second font configuration query.
    const auto known = cache.find(character);
    if (known != cache.end())
    {
        return known->second;
    }
    FT_Face result = nullptr;
    for (FT_Face face : openFaces)
    {
        // Faces found earlier are tried in the order they were found before asking the font
        // configuration again.
        if (FT_Get_Char_Index(face, character) != 0)
        {
            result = face;
            break;
        }
    }
    if (result == nullptr && m_library != nullptr)
    {
        result = lookUpSystemFace(character, colorOnly);
    }
    cache[character] = result;
    return result;
}

FT_Face KLFontRegistry::lookUpSystemFace(char32_t character, bool colorOnly)
{
    if (!m_bFontConfigReady)
    {
        // A failed initialisation leaves the flag clear, so a later character tries again; the
        // null answer is still cached for this character.
        if (FcInit() == FcFalse)
        {
            return nullptr;
        }
        m_bFontConfigReady = true;
        // The font configuration's own tables are released with the process, not left behind.
        std::atexit(FcFini);
    }
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    if (pattern == nullptr || wanted == nullptr)
    {
        FcPatternDestroy(pattern);
        FcCharSetDestroy(wanted);
        return nullptr;
    }
    FcCharSetAddChar(wanted, character);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    if (colorOnly)
    {
        FcPatternAddBool(pattern, FC_COLOR, FcTrue);
    }
    // Applies the configured and default substitutions before sorting, as font configuration
    // matching expects. FcFontSort with trimming off returns every font ordered by how well it
    // fits.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    FT_Face found = nullptr;
    for (int i = 0; fonts != nullptr && i < fonts->nfont && found == nullptr; ++i)
    {
        FcCharSet* covered = nullptr;
        FcChar8* file = nullptr;
        int index = 0;
        FcBool color = FcFalse;
        // Candidates are skipped when colour is wanted but the font is not flagged as colour, when
        // the font does not list the character, when it has no file path, or when the pattern
        // names another face of a collection.
        if ((colorOnly && (FcPatternGetBool(fonts->fonts[i], FC_COLOR, 0, &color) != FcResultMatch || !color)) ||
            FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &covered) != FcResultMatch ||
            !FcCharSetHasChar(covered, character) ||
            FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch || file == nullptr ||
            (FcPatternGetInteger(fonts->fonts[i], FC_INDEX, 0, &index) == FcResultMatch && index != 0))
        {
            // Only the first face of a collection file is opened by path.
            continue;
        }
        FT_Face face = openFace(reinterpret_cast<const char*>(file));
        // Only colour bitmaps are drawn in colour; a colour font of another kind would come out
        // as plain outlines.
        if (face != nullptr && FT_Get_Char_Index(face, character) != 0 && (!colorOnly || isColorBitmapFace(face)))
        {
            found = face;
            std::vector<FT_Face>& known = colorOnly ? m_colorFaces : m_systemFaces;
            // Each face is appended to its list only once, keeping the order in which faces were
            // first found.
            if (std::find(known.begin(), known.end(), face) == known.end())
            {
                known.push_back(face);
            }
        }
    }
    if (fonts != nullptr)
    {
        FcFontSetDestroy(fonts);
    }
    return found;
}

hb_font_t* KLFontRegistry::shapingFont(FT_Face face)
{
    const auto known = m_shapingFonts.find(face);
    if (known != m_shapingFonts.end())
    {
        return known->second;
    }
    // The shaping face takes its own reference to the FreeType face, and the font keeps the
    // shaping face alive, so dropping the local reference here does not free it.
    hb_face_t* shapingFace = hb_ft_face_create_referenced(face);
    hb_font_t* font = hb_font_create(shapingFace);
    hb_face_destroy(shapingFace);
    // Creation failure hands back the shared empty font; that case is cached as null and is not
    // retried.
    if (font == hb_font_get_empty())
    {
        font = nullptr;
    }
    else
    {
        // Positions come from the font's own tables, scaled by the size each text sets.
        hb_ot_font_set_funcs(font);
    }
    m_shapingFonts[face] = font;
    return font;
}

} // namespace kiln

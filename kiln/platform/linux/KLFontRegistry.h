#pragma once
// The fonts that text rasterising can use, found by name. A font file becomes known by its
// file stem, its family name, its family and style ("JLinXin Regular") and its PostScript
// name, compared without regard to case; a font name that is itself a font file name
// (".ttf", ".otf", ".ttc") is registered on first use, resolved through the file utilities.
// Any other name falls back to the system font, DejaVu Sans. Characters that the chosen font
// lacks are taken from DejaVu Sans, then from Droid Sans Fallback (CJK), then from whichever
// installed font the system's font configuration names for them. Scalable faces and colour
// bitmap faces (emoji) are accepted. Faces stay open for the life of the process. Main
// thread only.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// The shaping library's font object, kept opaque here so that only the text rasteriser
// includes the shaping headers.
struct hb_font_t;

namespace kiln
{

class KLFontRegistry
{
public:
    // The single instance; it lives until the process ends.
    static KLFontRegistry* sharedFontRegistry();

    // Makes a font file known under its names. The path is a resource name or an absolute
    // path. False when the file is missing or no font FreeType can read.
    bool registerFontFile(const std::string& path);

    // Makes a font file answer to one more name, as a bundle's own font names can stand for a
    // font installed on the system. The path is a resource name or an absolute path; the alias
    // is compared without regard to case and replaces an earlier mapping of the same name. False
    // (and nothing mapped) when the file is missing or no font FreeType can read.
    bool registerFontAlias(const std::string& alias, const std::string& path);

    // The face for a font name as labels give it (a font name or a font file name); the
    // system font when the name is unknown; null only when not even the system font exists.
    FT_Face faceForName(const char* fontName);

    // The faces to try, in order, for a character the chosen face lacks.
    const std::vector<FT_Face>& fallbackFaces();

    // An installed font that has the character, found through the system's font
    // configuration (faces found earlier are tried first); null when no font has it.
    FT_Face systemFaceForCharacter(char32_t character);

    // An installed colour bitmap face (emoji) that has the character, found through the
    // system's font configuration (faces found earlier are tried first); null when none has it.
    FT_Face colorFaceForCharacter(char32_t character);

    // The shaping font of a face, made on first use and kept with the face; null when the
    // face cannot be shaped.
    hb_font_t* shapingFont(FT_Face face);

    // A face whose glyphs are colour bitmaps of fixed sizes, scaled to the size asked.
    static bool isColorBitmapFace(FT_Face face);

    FT_Library library() const { return m_library; }

    // The last path component without its extension: "font/msyh_0.ttf" gives "msyh_0".
    static std::string fontStem(const std::string& name);

private:
    KLFontRegistry();
    KLFontRegistry(const KLFontRegistry&) = delete;
    KLFontRegistry& operator=(const KLFontRegistry&) = delete;

    // The cached face of a full path; null when it cannot be opened.
    FT_Face openFace(const std::string& fullPath);
    // The full path of a resource name or absolute path when it names a font FreeType reads;
    // empty otherwise.
    std::string resolveFontFile(const std::string& path);
    FT_Face systemFace();
    void addName(const std::string& name, const std::string& fullPath);
    // The faces already open are tried first; an answer, found or not, is kept per character.
    FT_Face cachedFaceForCharacter(char32_t character, const std::vector<FT_Face>& openFaces,
                                   std::map<char32_t, FT_Face>& cache, bool colorOnly);
    // Asks the font configuration for an installed font with the character; with colorOnly,
    // only colour bitmap faces answer.
    FT_Face lookUpSystemFace(char32_t character, bool colorOnly);

    FT_Library m_library;
    // Lower-case name -> full path.
    std::map<std::string, std::string> m_pathsByName;
    // Full path -> face, or null for a file that failed to open (not tried again).
    std::map<std::string, FT_Face> m_facesByPath;
    std::vector<FT_Face> m_fallbacks;
    bool m_bFallbacksLoaded;
    // Faces the font configuration named, in the order found, and its answer per character.
    std::vector<FT_Face> m_systemFaces;
    std::map<char32_t, FT_Face> m_systemFacesByCharacter;
    // The same for colour faces, kept apart so that they never answer for plain text.
    std::vector<FT_Face> m_colorFaces;
    std::map<char32_t, FT_Face> m_colorFacesByCharacter;
    std::map<FT_Face, hb_font_t*> m_shapingFonts;
    bool m_bFontConfigReady;
};

} // namespace kiln

// The resources the game's code names by path: the play pictures with the size rules the code
// relies on, the statistics font, the sounds, the share picture, and the font names the game
// maps to system fonts.

#include "kiln/labels/KLBMFontConfiguration.h"
#include "kiln/platform/KLFileUtils.h"
#include "kiln/platform/KLImage.h"
#include "kiln/platform/linux/KLFontRegistry.h"
#include "proj.linux/GameFonts.h"
#include "tests/assets/LayoutModel.h"
#include "tests/common/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{

using kiln::KLImage;

struct Picture
{
    bool ok = false;
    int width = 0;
    int height = 0;
    bool translucent = false; // some pixel is not fully opaque
};

class GameResourcesTest : public kiln::test::TextureGLTest
{
protected:
    static Picture load(const std::string& name, KLImage::EImageFormat format = KLImage::kImageFormatPNG)
    {
        Picture picture;
        KLImage* image = new KLImage();
        picture.ok = image->initWithImageFile((assets::resourceRoot() + name).c_str(), format);
        if (picture.ok)
        {
            picture.width = image->getWidth();
            picture.height = image->getHeight();
            const unsigned char* data = image->getData();
            for (int i = 0; image->hasAlpha() && i < picture.width * picture.height; ++i)
            {
                picture.translucent = picture.translucent || data[i * 4 + 3] < 255;
            }
        }
        image->release();
        return picture;
    }

    static Picture image(const std::string& name)
    {
        const Picture picture = load("resource/image/" + name);
        EXPECT_TRUE(picture.ok) << name;
        return picture;
    }

    static void expectSameSize(const Picture& a, const Picture& b, const std::string& what)
    {
        EXPECT_EQ(a.width, b.width) << what;
        EXPECT_EQ(a.height, b.height) << what;
    }
};

TEST_F(GameResourcesTest, HeroAndShardsFitTheShardMaths)
{
    const Picture hero = image("anm_play_player.png");
    // Square: the wall turn compares the drawn width with the body's diameter. The shards
    // scale by 32 / 78 and each is one ninth of the hero.
    EXPECT_EQ(hero.width, 78);
    EXPECT_EQ(hero.height, 78);
    for (int n = 1; n <= 9; ++n)
    {
        const Picture shard = image("eff_play_slice" + std::to_string(n) + ".png");
        EXPECT_EQ(shard.width, hero.width / 3) << n;
        EXPECT_EQ(shard.height, hero.height / 3) << n;
    }
}

TEST_F(GameResourcesTest, BackgroundsShareOneSizeTallEnoughForTheTallestScreen)
{
    const Picture first = image("ui_background_A1.png");
    ASSERT_GT(first.width, 0);
    // Scaled to the screen's width, a pair must cover the tallest design (960 x 1920) with
    // the 2-point overlap of its seam.
    EXPECT_GE(static_cast<double>(first.height) / first.width, (1920.0 + 2.0) / 960.0);
    for (const char* set : {"A", "B"})
    {
        for (int i = 1; i <= 3; ++i)
        {
            const std::string name = std::string("ui_background_") + set + std::to_string(i) + ".png";
            const Picture picture = image(name);
            expectSameSize(picture, first, name);
            // The near set is drawn over the far one.
            EXPECT_EQ(picture.translucent, set[0] == 'B') << name;
        }
    }
}

TEST_F(GameResourcesTest, HintFramesShareTheDownHintsSize)
{
    const Picture down = image("ui_game_button_down.png");
    std::vector<std::string> names = {"ui_game_button_stop.png", "ui_game_button_jump1.png"};
    for (int i = 2; i <= 6; ++i)
    {
        names.push_back("ui_game_button_down" + std::to_string(i) + ".png");
        names.push_back("ui_game_button_jump" + std::to_string(i) + ".png");
    }
    for (const std::string& name : names)
    {
        expectSameSize(image(name), down, name);
    }
    EXPECT_TRUE(image("ui_game_button_background.png").ok);
}

TEST_F(GameResourcesTest, FloorsEnemiesCeilingAndSoundButtonsFollowTheirRules)
{
    EXPECT_TRUE(image("img_play_platform.png").ok);
    EXPECT_TRUE(image("img_play_block.png").ok);
    EXPECT_TRUE(image("img_play_enemy_1.png").ok);
    EXPECT_TRUE(image("img_play_enemy_4.png").ok);
    EXPECT_TRUE(image("img_play_enemy_5.png").ok);
    // The walker's body is a circle and the obstacle's a square, each as tall as the picture.
    for (const char* name : {"img_play_enemy_2.png", "img_play_enemy_3.png"})
    {
        const Picture picture = image(name);
        EXPECT_EQ(picture.width, picture.height) << name;
    }
    // The ceiling's drawn height is the line above which the hero dies: keep it thin.
    const Picture ceiling = image("game_celling.png");
    EXPECT_LE(ceiling.height * 10, ceiling.width);
    // The sound button swaps its texture and keeps its rectangle.
    expectSameSize(image("ui_start_button_sound_normal.png"), image("ui_start_button_sound_unable.png"),
                   "sound button");
}

TEST_F(GameResourcesTest, SharePictureIsAJpeg)
{
    const Picture share = load("img_play_share.jpg", KLImage::kImageFormatJPEG);
    EXPECT_TRUE(share.ok);
    EXPECT_GT(share.width, 0);
}

TEST_F(GameResourcesTest, StatisticsFontHasItsGlyphsOnAPowerOfTwoPage)
{
    kiln::KLFileUtils::sharedFileUtils()->addSearchPath(assets::resourceRoot().c_str());
    kiln::KLBMFontConfiguration* font = kiln::KLBMFontConfiguration::create("font/state_text_font.fnt");
    kiln::KLFileUtils::sharedFileUtils()->removeSearchPath(assets::resourceRoot().c_str());
    ASSERT_NE(font, nullptr);
    const Picture page = load("font/state_text_font.png");
    ASSERT_TRUE(page.ok);
    // The overlay sets GL_REPEAT on the font's texture, which a non-power-of-two size breaks.
    EXPECT_EQ(page.width & (page.width - 1), 0);
    EXPECT_EQ(page.height & (page.height - 1), 0);
    for (const char c : std::string("FPS:DP .0123456789"))
    {
        const kiln::klBMFontDef* glyph = font->definitionFor(static_cast<unsigned char>(c));
        ASSERT_NE(glyph, nullptr) << c;
        EXPECT_LE(glyph->rect.origin.x + glyph->rect.size.width, page.width) << c;
        EXPECT_LE(glyph->rect.origin.y + glyph->rect.size.height, page.height) << c;
        EXPECT_GT(glyph->xAdvance, 0) << c;
    }
}

TEST_F(GameResourcesTest, SoundsAreMp3Files)
{
    for (const char* name : {"Music_BG", "SoundEffect_Play_StoneCrush", "SoundEffect_Play_fail",
                             "SoundEffect_Play_Jump", "SoundEffect_UI_Button"})
    {
        std::ifstream in(assets::resourceRoot() + "sound/" + name + ".mp3", std::ios::binary);
        unsigned char head[3] = {0, 0, 0};
        in.read(reinterpret_cast<char*>(head), 3);
        ASSERT_TRUE(in) << name;
        // An ID3 tag, or a frame sync at the start.
        const bool id3 = head[0] == 'I' && head[1] == 'D' && head[2] == '3';
        const bool frame = head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
        EXPECT_TRUE(id3 || frame) << name;
    }
}

TEST(GameFontsTest, GameFontNamesReachFontsWithTheirLanguagesGlyphs)
{
    ASSERT_TRUE(registerGameFonts());
    kiln::KLFontRegistry* registry = kiln::KLFontRegistry::sharedFontRegistry();
    auto covers = [registry](const char* fontName, unsigned long code)
    {
        if (FT_Get_Char_Index(registry->faceForName(fontName), code) != 0)
        {
            return true;
        }
        for (FT_Face face : registry->fallbackFaces())
        {
            if (FT_Get_Char_Index(face, code) != 0)
            {
                return true;
            }
        }
        return false;
    };
    // Cyrillic, kana and kanji for Russian and Japanese; accented Latin and hanzi for Spanish
    // and Chinese (the Korean texts are empty).
    const unsigned long kRussianJapanese[] = {0x0416, 0x3042, 0x30AB, 0x6E08};
    const unsigned long kOthers[] = {0x00F1, 0x00E1, 0x00BF, 0x70B9};
    for (const char* name :
         {"msyh_0", "font/msyh_0.ttf", "MicrosoftYaHei", "\xE5\xBE\xAE\xE8\xBD\xAF\xE9\x9B\x85\xE9\xBB\x91"})
    {
        for (const unsigned long code : kRussianJapanese)
        {
            EXPECT_TRUE(covers(name, code)) << name << " U+" << std::hex << code;
        }
        // The face itself is the CJK font, not the system fallback.
        EXPECT_NE(FT_Get_Char_Index(registry->faceForName(name), 0x6E08), 0u) << name;
    }
    for (const char* name : {"JLinXin", "font/JLinXin.ttf", "JLinXin regular"})
    {
        for (const unsigned long code : kOthers)
        {
            EXPECT_TRUE(covers(name, code)) << name << " U+" << std::hex << code;
        }
        EXPECT_NE(registry->faceForName(name), registry->faceForName("Helvetica")) << name;
    }
}

} // namespace

#pragma once
// The font names the game's screens and UI files use, mapped to fonts installed with the
// system: the game ships no font files of its own. Russian and Japanese texts are set in
// "msyh_0" / "MicrosoftYaHei" / "微软雅黑" (Cyrillic, kana, kanji: Droid Sans Fallback);
// every other language in "JLinXin" / "JLinXin regular" (DejaVu Sans Bold for Latin with its
// accents; the font registry takes Chinese and Korean glyphs from Droid Sans Fallback).

#include <cstddef>

struct GameFontAlias
{
    const char* name;
    const char* file;
};

// The name -> font file table, in registration order.
const GameFontAlias* gameFontAliases(size_t* count);

// Registers every alias with the engine's font registry; called once at start-up, before the
// first label is made. False when a font file is missing (its names then fall back to the
// system font).
bool registerGameFonts();

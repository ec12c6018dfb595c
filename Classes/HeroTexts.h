#pragma once
// The player record's language tables: 23 texts each, in GBK, in a fixed order that the screens
// index (0 tap to play, 1 best score, ..., 14 the share sentence with one "%d", ..., 22 best
// score on the result screen). English has no table: the UI files' texts stay.

#include <string>

constexpr int kHeroTextCount = 23;

extern const std::string kChineseTexts[kHeroTextCount];
extern const std::string kJapaneseTexts[kHeroTextCount];
extern const std::string kRussianTexts[kHeroTextCount];
extern const std::string kSpanishTexts[kHeroTextCount];
extern const std::string kKoreanTexts[kHeroTextCount];

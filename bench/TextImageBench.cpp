// bench-module: kiln_core
// A 200-character Latin paragraph rendered into an image, wrapped to a 320-pixel box at 20
// pixels, as a label of running text does when its string changes. One iteration is one image.

#include "kiln/platform/KLImage.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

std::string paragraph()
{
    const std::string words = "The quick brown fox jumps over the lazy dog; AV To Wa. ";
    std::string text;
    while (text.size() < 200)
    {
        text += words;
    }
    text.resize(200);
    return text;
}

void BM_TextParagraphToImage(benchmark::State& state)
{
    const std::string text = paragraph();
    for (auto _ : state)
    {
        kiln::KLImage* image = new kiln::KLImage();
        const bool ok = image->initWithStringShadowStroke(text.c_str(), 320, 0, 0x11, "Helvetica", 20, 1.0f, 1.0f, 1.0f,
                                                          false, 0.0f, 0.0f, 0.0f, 0.0f, false, 0.0f, 0.0f, 0.0f, 0.0f);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(image->getData());
        image->release();
    }
}
BENCHMARK(BM_TextParagraphToImage)->Unit(benchmark::kMicrosecond);

} // namespace

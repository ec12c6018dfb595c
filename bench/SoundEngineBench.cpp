// bench-module: kiln_audio
// The effects engine's per-frame work on a loopback device (which mixes only when asked, so
// the sources stay busy and no sound card is needed): starting an effect, as the game does on
// a frame with a jump or a hit, and one step of a fade on a reserved source.
//
// Every play takes the next of the 32 sources round robin; from the 33rd on it cuts the sound
// that source still plays, the engine's busiest path.

#include "audio/SEPropertyModifier.h"
#include "audio/SESoundEngine.h"
#include "audio/SESoundSource.h"
#include "audio/platform/linux/SEOpenALDevice.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace KilnAudio::platform;

namespace
{

constexpr int kMono16 = 0x1101;

SESoundEngine* makeEngine()
{
    SEOpenALDevice::setOutput(SEOpenALDevice::kLoopbackDevice);
    auto* engine = new SESoundEngine();
    SEOpenALDevice::setOutput(SEOpenALDevice::kDefaultDevice);
    std::vector<std::int16_t> samples(4410);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        samples[i] = static_cast<std::int16_t>(8000.0 * std::sin(0.125 * static_cast<double>(i)));
    }
    engine->loadBufferFromData(0, samples.data(), kMono16, static_cast<int>(samples.size() * sizeof(std::int16_t)),
                               22050);
    return engine;
}

void BM_PlayEffect(benchmark::State& state)
{
    SESoundEngine* engine = makeEngine();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false));
    }
    engine->release();
}
BENCHMARK(BM_PlayEffect);

void BM_FadeStep(benchmark::State& state)
{
    SESoundEngine* engine = makeEngine();
    SESoundSource* source = engine->soundSourceForSound(0, 0);
    auto* fader = new SESoundSourceFader(source, SEInterpolationSCurve, 1.0f, 0.0f);
    float t = 0.0f;
    for (auto _ : state)
    {
        fader->modify(t);
        t = t < 0.99f ? t + 0.01f : 0.0f;
    }
    fader->release();
    source->release();
    engine->release();
}
BENCHMARK(BM_FadeStep);

} // namespace

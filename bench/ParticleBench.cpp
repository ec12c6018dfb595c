// bench-module: kiln_core
// One frame of a particle system of 1,000 slots in gravity and in radius mode: particles are
// born at 1,000 per second and live 0.5 to 1.5 s, so the system runs full with births and
// deaths every frame; each live particle is moved and its quad written. Without a GL context
// the buffer upload is skipped: this measures the update itself.

#include "kiln/particle_nodes/KLParticleSystemQuad.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{

constexpr unsigned int kParticles = 1000;

void BM_ParticleUpdate(benchmark::State& state)
{
    srand(1);
    kiln::KLParticleSystemQuad* system = new kiln::KLParticleSystemQuad();
    system->initWithTotalParticles(kParticles);
    system->setEmitterMode(static_cast<int>(state.range(0)));
    system->setLife(1.0f);
    system->setLifeVar(0.5f);
    system->setEmissionRate(1000.0f);
    system->setDuration(-1.0f);
    system->setAngle(90.0f);
    system->setAngleVar(30.0f);
    system->setSpeed(100.0f);
    system->setSpeedVar(20.0f);
    system->setGravity(kiln::KLPoint(0.0f, -50.0f));
    system->setRadialAccel(5.0f);
    system->setTangentialAccel(5.0f);
    system->setStartRadius(50.0f);
    system->setEndRadius(0.0f);
    system->setRotatePerSecond(90.0f);
    system->setStartSize(8.0f);
    system->setEndSize(2.0f);
    system->setStartSpin(0.0f);
    system->setEndSpin(180.0f);
    system->setStartColor(kiln::klColor4FMake(1.0f, 0.5f, 0.2f, 1.0f));
    system->setEndColor(kiln::klColor4FMake(0.2f, 0.2f, 1.0f, 0.0f));
    system->setOpacityModifyRGB(true);
    for (int frame = 0; frame < 120; ++frame)
    {
        system->update(1.0f / 60.0f);
    }
    for (auto _ : state)
    {
        system->update(1.0f / 60.0f);
        benchmark::DoNotOptimize(system->getQuads());
    }
    state.counters["live"] = static_cast<double>(system->getParticleCount());
    system->release();
}
BENCHMARK(BM_ParticleUpdate)->Arg(kiln::kKLParticleModeGravity)->Arg(kiln::kKLParticleModeRadius);

} // namespace

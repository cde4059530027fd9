// Cost of one audio callback's mix (1024 frames) with many sounds playing, and of a stream refill.
#include "SoundFixtures.h"
#include "sound/CHJKMixer.h"
#include "sound/CHJKWinDirectSound7.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

void FillBuffer(CHJKSoundBuffer* buffer)
{
    void* region = nullptr;
    uint32_t bytes = 0;
    buffer->Lock(0, buffer->GetSize(), &region, &bytes, nullptr, nullptr);
    std::vector<uint8_t> noise = Pcm16Bytes(NoiseSamples(bytes / 2, 9));
    memcpy(region, noise.data(), bytes);
    buffer->Unlock(region, bytes, nullptr, 0);
}

// Half the voices at the output rate (a straight copy), half at 22050 Hz (interpolated).
void BM_MixerRender(benchmark::State& state)
{
    CHJKMixer mixer;
    for (int i = 0; i < state.range(0); ++i) {
        uint32_t rate = (i % 2) ? 22050 : 44100;
        CHJKSoundBuffer* buffer = mixer.CreateBuffer(HJKPcm16Format(static_cast<uint16_t>(1 + i % 2), rate), rate * 4);
        FillBuffer(buffer);
        buffer->SetVolume(-600);
        buffer->SetPan(i * 300 - 3000);
        buffer->Play(true);
    }
    std::vector<float> out(2 * 1024);
    for (auto _ : state) {
        mixer.Render(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MixerRender)->Arg(1)->Arg(9)->Arg(32);

// One second of game frames with two streams (music and boss music) refilled once a second each.
void BM_StreamFrames(benchmark::State& state)
{
    WritePcm16Wave("bench_stream.wav", 2, 44100, NoiseSamples(2 * 44100 * 30, 3));
    FakeClock clock;
    FakeApp app;
    HJKSoundOptions options;
    options.clock = &clock;
    options.deviceOutput = false;
    options.soundFont = "no_such_soundfont.sf2";
    CHJKWinDirectSound7 sound(options);
    sound.Initialize(&app);
    sound.Load(3, "bench_stream.wav", true);
    sound.Load(16, "bench_stream.wav", true);
    sound.Play(3, true);
    sound.Play(16, true);
    std::vector<float> out(2 * 735);
    for (auto _ : state) {
        for (int frame = 0; frame < 60; ++frame) {
            sound.BeginFrame();
            sound.EndFrame();
            sound.GetMixer()->Render(out.data(), 735);
            clock.Advance(frame % 3 == 0 ? 16 : 17);
        }
    }
    sound.Finalize();
}
BENCHMARK(BM_StreamFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

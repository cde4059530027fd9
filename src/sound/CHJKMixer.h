#pragma once

#include "app/HJKDebugOut.h"
#include "sound/HJKWaveFormat.h"

#include <cstdint>
#include <mutex>
#include <vector>

// The master limiter every mixed block goes through. A mix within full scale (every sample within
// -1..1) passes bit for bit: the gain is exactly 1. Where a frame would exceed full scale, one gain for
// both channels comes down ahead of it along a ramp of at most kAttackStep a frame, just far enough
// to bring that frame to full scale, and climbs back by kReleaseStep a frame after it, so a pile of
// loud effects is turned down without a click instead of clipped. The ramp looks ahead within the
// block, which is mixed whole before it is limited, so it costs no delay; a frame too loud in the
// first kAttackFrames of a block (the sound started with it) is met with a steeper cut. Samples that
// are not finite are silence.
class HJKLimiter {
public:
    static constexpr int kAttackFrames = 64;     // 1.5 ms from gain 1 to 0
    static constexpr int kReleaseFrames = 4410;  // 100 ms from 0 back to 1
    static constexpr float kAttackStep = 1.0f / kAttackFrames;
    static constexpr float kReleaseStep = 1.0f / kReleaseFrames;

    // Limits `frames` interleaved stereo frames in place, going on from the previous block's gain.
    void Process(float* samples, int frames);
    float GetGain() const { return gain; }

private:
    static constexpr int kChunkFrames = 4096;  // longer blocks are limited in parts, looking ahead across them

    float gain = 1.0f;
    float allowed[kChunkFrames];
};

// A source of sound mixed into the output on the audio thread (the MIDI synthesizer, a movie's
// sound track). MixInto adds `frames` interleaved stereo float frames at `rate` hertz to `out`
// (it must add, not replace, and must neither allocate nor wait long). The mixer calls it only
// between AttachSource and DetachSource; once DetachSource returns, no call is running or will run.
class IHJKMixerSource {
public:
    virtual ~IHJKMixerSource() = default;
    virtual void MixInto(float* out, int frames, int rate) = 0;
};

class CHJKMixer;

// A secondary sound buffer: PCM data of a fixed format and size, played once or looping from a play
// cursor. Every operation is brief and safe while the audio thread mixes the buffer. Data is written
// through Lock/Unlock: Lock hands out up to two regions (two when the range wraps) and Unlock
// publishes the bytes written, so the mix never sees a half-written region. A buffer that is not
// playing is written in place and not mixed until Unlock; one that plays is written through a copy
// of the locked range only.
class CHJKSoundBuffer {
public:
    int Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1, void** region2, uint32_t* bytes2);
    int Unlock(void* region1, uint32_t written1, void* region2, uint32_t written2);
    int Play(bool loop);
    int Stop();  // keeps the play position
    int SetCurrentPosition(uint32_t byteOffset);
    int GetCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor);
    int SetVolume(int32_t hundredthsOfDecibel);  // -10000..0
    int32_t GetVolume();
    int SetPan(int32_t hundredthsOfDecibel);  // -10000 (left only)..10000 (right only)
    int32_t GetPan();
    int SetFrequency(uint32_t hertz);  // 0 restores the format's rate; else 100..200000
    uint32_t GetFrequency();
    int SetGroup(int group);  // 0..CHJKMixer::kGroupCount - 1, 0 at creation
    bool IsPlaying();
    const HJKWaveFormat& GetFormat() const { return format; }
    uint32_t GetSize() const { return size; }

private:
    friend class CHJKMixer;
    CHJKSoundBuffer(CHJKMixer* mixer, const HJKWaveFormat& format, uint32_t size);
    void UpdateGains();
    void MixInto(float* out, int frames, int outputRate);
    bool ReadFrame(uint32_t frame, float* left, float* right) const;

    CHJKMixer* mixer;
    HJKWaveFormat format;
    uint32_t size;
    uint32_t frameCount;
    std::vector<uint8_t> data;     // what the mix reads
    std::vector<uint8_t> staging;  // the locked range of a playing buffer
    uint32_t lockOffset = 0;
    bool lockedInPlace = false;  // data itself is handed out: the mix passes this buffer by
    bool playing = false;
    bool looping = false;
    uint64_t position = 0;  // frames, 32.32 fixed point
    int32_t volume = 0;
    int32_t pan = 0;
    uint32_t frequency;
    float leftGain = 1.0f;
    float rightGain = 1.0f;
    int group = 0;
};

// Our software mixer on SDL's audio output: 44100 Hz stereo. Buffers and sources are mixed on SDL's
// audio thread when a device is open; without one the owner renders the output itself with Render
// (tests do, to get exact samples). Nothing in the mix allocates; the buffer state the main thread
// changes is shared under one lock held only briefly.
class CHJKMixer : public CHJKBase {
public:
    static constexpr int kOutputRate = 44100;
    static constexpr int kMaxSources = 8;
    static constexpr int kGroupCount = 4;

    CHJKMixer();
    ~CHJKMixer() override;

    int OpenDevice();  // initialises SDL audio and opens the default output; 0 or -1
    void CloseDevice();
    bool HasDevice() const { return device != 0; }

    // Mixes `frames` interleaved stereo float frames into out (replacing its content), through the limiter.
    void Render(float* out, int frames);
    int GetRate() const { return kOutputRate; }

    int AttachSource(IHJKMixerSource* source);
    int DetachSource(IHJKMixerSource* source);

    // Sampled sound is held whole in memory, and its size comes from files: at most 16 MiB a buffer
    // (95 s of 44.1 kHz 16-bit stereo), 64 MiB for all buffers together.
    static constexpr uint32_t kMaxBufferBytes = 16u << 20;
    static constexpr uint64_t kMaxTotalBytes = 64u << 20;

    // New buffer of the given PCM format (8 or 16 bits, 1 or 2 channels, 100..200000 Hz); null when
    // unsupported, larger than kMaxBufferBytes, or beyond kMaxTotalBytes with the buffers there are.
    CHJKSoundBuffer* CreateBuffer(const HJKWaveFormat& format, uint32_t bytes);
    void ReleaseBuffer(CHJKSoundBuffer* buffer);

    // Linear gain (0..1) on every buffer of a group, on top of the buffer's own volume; 1 at first,
    // and a gain of 1 leaves the buffers' samples exactly as they were.
    int SetGroupGain(int group, float gain);

private:
    friend class CHJKSoundBuffer;
    static void AudioCallback(void* user, uint8_t* stream, int length);

    std::mutex bufferLock;  // buffer list and every buffer's playing state
    std::mutex sourceLock;  // source list; held while sources mix
    std::vector<CHJKSoundBuffer*> buffers;
    uint64_t bufferBytes = 0;  // of every buffer in the list
    float groupGains[kGroupCount] = {1.0f, 1.0f, 1.0f, 1.0f};
    IHJKMixerSource* sources[kMaxSources] = {};
    HJKLimiter limiter;  // used by the one thread that renders
    uint32_t device = 0;
};

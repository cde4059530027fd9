// The sound module's mixer: secondary buffers with volume, pan and frequency, and other sources, mixed
// to SDL's audio output on the audio thread.

#include "sound/CHJKMixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Mixes PCM buffers and attached sources into interleaved float stereo. For each block, asked for
// by SDL's callback or by a direct call, Render clears the output, adds the playing buffers under
// bufferLock, adds the sources under sourceLock, and runs the limiter over the sum. The buffer
// methods that touch playing state take the same bufferLock, so a change falls between two blocks.
// The mixer owns its buffers, which live from CreateBuffer to ReleaseBuffer or its own
// destruction, but holds sources only by pointer.
const uint32_t kMinFrequency = 100;
const uint32_t kMaxFrequency = 200000;
const int32_t kMinVolume = -10000;
const int32_t kMaxPan = 10000;

// Hundredths of a decibel to a linear amplitude factor; the lowest setting is silence.
float GainOf(int32_t hundredthsOfDecibel)
{
    if (hundredthsOfDecibel <= kMinVolume)
        return 0.0f;
    // Amplitude is 10 to the power of dB / 20, hence 2000 for hundredths: 0 gives 1 and -600 gives
    // about 0.5.
    return static_cast<float>(std::pow(10.0, hundredthsOfDecibel / 2000.0));
}

bool IsSupportedFormat(const HJKWaveFormat& format)
{
    // The blockAlign test (4 for 16-bit stereo) also rules out zero, by which the buffer code
    // divides, and keeps ReadFrame's byte offsets within one frame.
    return format.formatTag == HJK_WAVE_FORMAT_PCM && (format.bitsPerSample == 8 || format.bitsPerSample == 16) &&
           (format.channels == 1 || format.channels == 2) &&
           format.blockAlign == format.channels * format.bitsPerSample / 8 && format.samplesPerSec >= kMinFrequency &&
           format.samplesPerSec <= kMaxFrequency;
}

}  // namespace

// Scans the whole block first, then works out the allowed gains backwards and applies them
// forwards, one chunk at a time.
void HJKLimiter::Process(float* samples, int frames)
{
    bool over = false;
    for (size_t i = 0; i < 2 * static_cast<size_t>(frames); ++i) {
        // Must come before any peak is taken: a NaN or an infinity would spoil the gains computed
        // from it.
        if (!std::isfinite(samples[i]))
            samples[i] = 0.0f;
        over = over || std::fabs(samples[i]) > 1.0f;
    }
    // A quiet block still needs work while the gain is climbing back from an earlier one. The
    // exact comparison holds because allowed is capped at 1.0f, so a finished release lands
    // exactly on 1.
    if (!over && gain == 1.0f)
        return;
    auto needOf = [samples](int frame) {
        float peak = std::max(std::fabs(samples[2 * frame]), std::fabs(samples[2 * frame + 1]));
        return peak > 1.0f ? 1.0f / peak : 1.0f;
    };
    for (int first = 0; first < frames; first += kChunkFrames) {
        const int end = std::min(frames, first + kChunkFrames);
        // allowed[n]: the highest gain from which a ramp of kAttackStep a frame still meets every loud
        // frame ahead, from the end back; beyond kAttackFrames none can ask for less than 1.
        float next = 1.0f;
        // Carries the ramp over the chunk border: next becomes the gain allowed at frame end. The
        // samples read there are still unscaled, since chunks are processed in order.
        for (int k = end; k < std::min(frames, end + kAttackFrames); ++k)
            next = std::min(next, needOf(k) + static_cast<float>(k - end) * kAttackStep);
        for (int n = end - 1; n >= first; --n) {
            // A peak of 2 at frame 100 needs gain 0.5, so frame 99 is allowed 0.5 + 1/64 and frame
            // 68, 32 frames ahead of the peak, is back at 1.
            next = std::min({needOf(n), next + kAttackStep, 1.0f});
            allowed[n - first] = next;
        }
        for (int n = first; n < end; ++n) {
            // A fall follows allowed at once, while a rise is held to kReleaseStep: from 0.5 back
            // to 1 takes 2205 frames, or 50 ms at 44100 Hz.
            gain = std::min(allowed[n - first], gain + kReleaseStep);
            // The clamp only takes off the rounding of 1 / peak.
            samples[2 * n] = std::clamp(samples[2 * n] * gain, -1.0f, 1.0f);
            samples[2 * n + 1] = std::clamp(samples[2 * n + 1] * gain, -1.0f, 1.0f);
        }
    }
}

// ---- CHJKSoundBuffer ----

CHJKSoundBuffer::CHJKSoundBuffer(CHJKMixer* mixer, const HJKWaveFormat& format, uint32_t size)
    : mixer(mixer), format(format), size(size), frameCount(size / format.blockAlign),
      data(size, format.bitsPerSample == 8 ? 0x80 : 0), frequency(format.samplesPerSec)
{
}

int CHJKSoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** region1, uint32_t* bytes1, void** region2,
                          uint32_t* bytes2)
{
    // The range may run past the end of the buffer but may not be longer than it. Only the first
    // region's pointers are required.
    if (offset >= size || bytes == 0 || bytes > size || !region1 || !bytes1)
        return -1;
    // With size 1000, offset 900 and 300 bytes, the first region has 100 bytes and the second the
    // other 200, from the buffer's start.
    uint32_t first = std::min(bytes, size - offset);
    std::lock_guard<std::mutex> lock(mixer->bufferLock);
    // Render passes the buffer by while this is set, even if Play is called before Unlock, so the
    // caller can write to data without holding the lock.
    lockedInPlace = !playing;
    if (!lockedInPlace) {
        try {
            // The copy is not filled from data, so the caller must write every byte it later
            // reports to Unlock as written.
            staging.resize(bytes);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        lockOffset = offset;
    }
    *region1 = lockedInPlace ? data.data() + offset : staging.data();
    *bytes1 = first;
    if (region2 && bytes2) {
        *region2 = first == bytes ? nullptr : lockedInPlace ? data.data() : staging.data() + first;
        *bytes2 = bytes - first;
    }
    return 0;
}

int CHJKSoundBuffer::Unlock(void* region1, uint32_t written1, void* region2, uint32_t written2)
{
    std::lock_guard<std::mutex> lock(mixer->bufferLock);
    // The bytes are already in data, so the regions and counts are ignored and the buffer is
    // merely given back to the mix.
    if (lockedInPlace) {
        lockedInPlace = false;
        return 0;
    }
    const void* regions[2] = {region1, region2};
    uint32_t written[2] = {written1, written2};
    for (int i = 0; i < 2; ++i) {
        if (!regions[i] || written[i] == 0)
            continue;
        const uint8_t* from = static_cast<const uint8_t*>(regions[i]);
        // The region must start inside the staging copy, as the pointers from Lock do. A region
        // copied before a bad one stays copied.
        if (from < staging.data() || from >= staging.data() + staging.size())
            return -1;
        // The staging copy holds the locked range from lockOffset on, wrapping at the buffer's end.
        size_t at = static_cast<size_t>(from - staging.data());
        size_t count = std::min<size_t>(written[i], staging.size() - at);
        // With size 1000 and lockOffset 900, the second region starts 100 bytes into the copy and
        // lands at (900 + 100) % 1000 = 0.
        size_t offset = (lockOffset + at) % size;
        // Splits a region that itself crosses the buffer's end. For regions used as Lock returned
        // them, the second memcpy copies nothing.
        size_t tail = std::min<size_t>(count, size - offset);
        memcpy(data.data() + offset, from, tail);
        memcpy(data.data(), from + tail, count - tail);
    }
    return 0;
}

int CHJKSoundBuffer::Play(bool loop)
{
    std::lock_guard<std::mutex> lock(mixer->bufferLock);
    // Playing goes on from the current position; there is no rewind here. An empty buffer does not
    // start, as MixInto would read a frame it lacks and take a remainder by zero.
    playing = frameCount > 0;
    looping = loop;
    return 0;
}

int CHJKSoundBuffer::Stop()
{
    std::lock_guard<std::mutex> lock(mixer->bufferLock);
    playing = false;
    return 0;
}

int CHJKSoundBuffer::SetCurrentPosition(uint32_t byteOffset)
{
    if (byteOffset >= size)
        return -1;
    std::lock_guard<std::mutex> lock(mixer->bufferLock);
    position = static_cast<uint64_t>(byteOffset / format.blockAlign) << 32;
    return 0;
}

int CHJKSoundBuffer::GetCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor)
{
    std::lock_guard<std::mutex> lock(mixer->bufferLock);
    // The mix reads the data when it mixes, so everything from the play cursor on may be rewritten.
    uint32_t cursor = static_cast<uint32_t>(position >> 32) * format.blockAlign;
    if (playCursor)
        *playCursor = cursor;
    if (writeCursor)
        *writeCursor = cursor;
    return 0;
}

int CHJKSoundBuffer::SetVolume(int32_t hundredthsOfDecibel)
{
    if (hundredthsOfDecibel < kMinVolume || hundredthsOfDecibel > 0)
        return -1;
    std::lock_guard<std::mutex> lock(mixer->bufferLock);
    volume = hundredthsOfDecibel;
    // The gains are worked out here, on a change, so the mix needs no pow for each block.
    UpdateGains();
    return 0;
}

int32_t CHJKSoundBuffer::GetVolume()
{
    std::lock_guard<std::mutex> lock(mixer->bufferLock);
    return volume;
}

int CHJKSoundBuffer::SetPan(int32_t hundredthsOfDecibel)
{
    if (hundredthsOfDecibel < -kMaxPan || hundredthsOfDecibel > kMaxPan)
        return -1;
    std::lock_guard<std::mutex> lock(mixer->bufferLock);
    pan = hundredthsOfDecibel;
    UpdateGains();
    return 0;
}

int32_t CHJKSoundBuffer::GetPan()
{
    std::lock_guard<std::mutex> lock(mixer->bufferLock);
    return pan;
}

int CHJKSoundBuffer::SetFrequency(uint32_t hertz)
{
    if (hertz == 0)
        hertz = format.samplesPerSec;
    if (hertz < kMinFrequency || hertz > kMaxFrequency)
        return -1;
    std::lock_guard<std::mutex> lock(mixer->bufferLock);
    frequency = hertz;
    return 0;
}

uint32_t CHJKSoundBuffer::GetFrequency()
{
    std::lock_guard<std::mutex> lock(mixer->bufferLock);
    return frequency;
}

int CHJKSoundBuffer::SetGroup(int newGroup)
{
    // MixInto indexes groupGains with this value unchecked, so it has to be in range here.
    if (newGroup < 0 || newGroup >= CHJKMixer::kGroupCount)
        return -1;
    std::lock_guard<std::mutex> lock(mixer->bufferLock);
    group = newGroup;
    return 0;
}

bool CHJKSoundBuffer::IsPlaying()
{
    std::lock_guard<std::mutex> lock(mixer->bufferLock);
    return playing;
}

// Negative pan attenuates the right side, positive the left.
void CHJKSoundBuffer::UpdateGains()
{
    // Volume -600 with pan 2000 gives about 0.5 on the right and 0.5 * 0.1 = 0.05 on the left. A
    // pan at either limit silences the far side, through GainOf's lowest setting.
    float gain = GainOf(volume);
    leftGain = gain * (pan > 0 ? GainOf(-pan) : 1.0f);
    rightGain = gain * (pan < 0 ? GainOf(pan) : 1.0f);
}

bool CHJKSoundBuffer::ReadFrame(uint32_t frame, float* left, float* right) const
{
    const uint8_t* p = data.data() + static_cast<size_t>(frame) * format.blockAlign;
    // 8-bit samples are unsigned around 128, so 0 becomes -1 and 128 becomes 0. 16-bit ones are
    // signed and put together low byte first, whatever the host's byte order. Mono is copied to
    // both sides. The caller must keep frame below frameCount.
    if (format.bitsPerSample == 8) {
        *left = (p[0] - 128) / 128.0f;
        *right = format.channels == 2 ? (p[1] - 128) / 128.0f : *left;
    } else {
        *left = static_cast<int16_t>(p[0] | p[1] << 8) / 32768.0f;
        *right = format.channels == 2 ? static_cast<int16_t>(p[2] | p[3] << 8) / 32768.0f : *left;
    }
    return true;
}

// Called with the mixer's buffer lock held. Linear interpolation between neighbouring frames; at the
// output rate the step is exactly one frame and the samples pass unchanged.
void CHJKSoundBuffer::MixInto(float* out, int frames, int outputRate)
{
    // Source frames per output frame in 32.32 fixed point: 22050 Hz into 44100 Hz gives half a
    // frame, 0x80000000.
    const uint64_t step = (static_cast<uint64_t>(frequency) << 32) / static_cast<uint64_t>(outputRate);
    const uint64_t end = static_cast<uint64_t>(frameCount) << 32;
    // A group gain of 1 multiplies exactly, so the samples stay as the volume and pan make them.
    const float leftScale = leftGain * mixer->groupGains[group];
    const float rightScale = rightGain * mixer->groupGains[group];
    for (int i = 0; i < frames; ++i) {
        uint32_t frame = static_cast<uint32_t>(position >> 32);
        float fraction = static_cast<float>(position & 0xFFFFFFFFu) / 4294967296.0f;
        float left, right;
        ReadFrame(frame, &left, &right);
        if (fraction > 0.0f) {
            // After the last frame a loop blends into frame 0, so the seam is interpolated too; a
            // single play holds its last frame.
            uint32_t nextFrame = frame + 1 < frameCount ? frame + 1 : (looping ? 0 : frame);
            float nextLeft, nextRight;
            ReadFrame(nextFrame, &nextLeft, &nextRight);
            left += (nextLeft - left) * fraction;
            right += (nextRight - right) * fraction;
        }
        out[2 * i] += left * leftScale;
        out[2 * i + 1] += right * rightScale;
        position += step;
        if (position >= end) {
            // The rest of the block keeps what others mixed into it, and the rewind makes the next
            // Play start from the beginning.
            if (!looping) {
                playing = false;
                position = 0;
                return;
            }
            // The remainder keeps the fraction, so the pitch stays true over the seam, and it
            // copes with steps longer than the buffer: with 2 frames, position 5.5 becomes 1.5.
            position %= end;
        }
    }
}

// ---- CHJKMixer ----

CHJKMixer::CHJKMixer() = default;

CHJKMixer::~CHJKMixer()
{
    // The callback must have ended before the buffers it reads are deleted. Buffers not yet
    // released go here, and pointers to them end with the mixer.
    CloseDevice();
    for (CHJKSoundBuffer* buffer : buffers)
        delete buffer;
}

void CHJKMixer::AudioCallback(void* user, uint8_t* stream, int length)
{
    // SDL counts in bytes, and a stereo float frame takes 8: a length of 8192 is 1024 frames.
    static_cast<CHJKMixer*>(user)->Render(reinterpret_cast<float*>(stream),
                                          length / static_cast<int>(2 * sizeof(float)));
}

int CHJKMixer::OpenDevice()
{
    if (device)
        return 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log(HJK_LOG_LIB_ERROR, "CHJKMixer::OpenDevice|: SDL_InitSubSystem(SDL_INIT_AUDIO) failed: %s", SDL_GetError());
        return -1;
    }
    SDL_AudioSpec wanted = {};
    wanted.freq = kOutputRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    wanted.callback = AudioCallback;
    wanted.userdata = this;
    SDL_AudioSpec obtained = {};
    // No allowed changes: SDL converts our float stereo to whatever the device wants.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (id == 0) {
        Log(HJK_LOG_LIB_ERROR, "CHJKMixer::OpenDevice|: SDL_OpenAudioDevice failed: %s", SDL_GetError());
        // SDL counts subsystem starts, so the one above is given back when no device opens;
        // CloseDevice does the same for a device that did.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return -1;
    }
    device = id;
    Log(HJK_LOG_LIB_INFO, "CHJKMixer::OpenDevice|: %s, %d Hz stereo", SDL_GetCurrentAudioDriver(), kOutputRate);
    // SDL opens devices paused, so the callback starts running only from here.
    SDL_PauseAudioDevice(device, 0);
    return 0;
}

void CHJKMixer::CloseDevice()
{
    if (!device)
        return;
    SDL_CloseAudioDevice(device);
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void CHJKMixer::Render(float* out, int frames)
{
    if (!out || frames <= 0)
        return;
    // Buffers and sources add to what is there, so the block has to start as silence.
    std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
    {
        std::lock_guard<std::mutex> lock(bufferLock);
        for (CHJKSoundBuffer* buffer : buffers) {
            // A buffer locked in place is silent and its position stands still until Unlock.
            if (buffer->playing && !buffer->lockedInPlace)
                buffer->MixInto(out, frames, kOutputRate);
        }
    }
    {
        // A lock of its own, taken after bufferLock is released, so a slow source does not hold up
        // calls on the buffers.
        std::lock_guard<std::mutex> lock(sourceLock);
        for (IHJKMixerSource* source : sources) {
            if (source)
                source->MixInto(out, frames, kOutputRate);
        }
    }
    limiter.Process(out, frames);
}

int CHJKMixer::AttachSource(IHJKMixerSource* source)
{
    if (!source)
        return -1;
    std::lock_guard<std::mutex> lock(sourceLock);
    // The whole table is searched for the source before a free slot is taken, because a source
    // entered twice would be mixed twice. Attaching it again succeeds without effect.
    for (IHJKMixerSource*& entry : sources) {
        if (entry == source)
            return 0;
    }
    for (IHJKMixerSource*& entry : sources) {
        if (!entry) {
            entry = source;
            return 0;
        }
    }
    return -1;
}

int CHJKMixer::DetachSource(IHJKMixerSource* source)
{
    // Render holds this lock while sources mix, so taking it waits for a running MixInto. For the
    // same reason a source must not attach or detach from within MixInto: the mutex is not
    // recursive.
    std::lock_guard<std::mutex> lock(sourceLock);
    for (IHJKMixerSource*& entry : sources) {
        if (entry == source && source) {
            entry = nullptr;
            return 0;
        }
    }
    return -1;
}

CHJKSoundBuffer* CHJKMixer::CreateBuffer(const HJKWaveFormat& format, uint32_t bytes)
{
    // At least one whole frame is required, so frameCount is never 0 for a buffer made here.
    if (!IsSupportedFormat(format) || bytes < format.blockAlign || bytes > kMaxBufferBytes)
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(bufferLock);
        if (bufferBytes + bytes > kMaxTotalBytes)
            return nullptr;
    }
    // A size read from a file may be more than the machine can hold: that is a failed creation.
    CHJKSoundBuffer* buffer = nullptr;
    // The buffer's memory is allocated before the lock is taken, so the mix does not wait for it.
    // If push_back throws, the buffer is deleted again; if new throws, the pointer is still null.
    // The bytes are counted last, so a failed creation adds nothing.
    try {
        buffer = new CHJKSoundBuffer(this, format, bytes);
        std::lock_guard<std::mutex> lock(bufferLock);
        buffers.push_back(buffer);
        bufferBytes += bytes;
    } catch (const std::bad_alloc&) {
        delete buffer;
        return nullptr;
    }
    return buffer;
}

int CHJKMixer::SetGroupGain(int group, float gain)
{
    // Written as a negated range so that NaN, which fails every comparison, is refused as well.
    if (group < 0 || group >= kGroupCount || !(gain >= 0.0f && gain <= 1.0f))
        return -1;
    std::lock_guard<std::mutex> lock(bufferLock);
    groupGains[group] = gain;
    return 0;
}

void CHJKMixer::ReleaseBuffer(CHJKSoundBuffer* buffer)
{
    if (!buffer)
        return;
    {
        std::lock_guard<std::mutex> lock(bufferLock);
        // The pointer is looked up before it is used, so one that is not in the list is ignored
        // without being read.
        auto found = std::find(buffers.begin(), buffers.end(), buffer);
        if (found == buffers.end())
            return;
        buffers.erase(found);
        bufferBytes -= buffer->size;
    }
    // Once out of the list the buffer cannot be reached by Render, so it can be freed without
    // holding up the mix.
    delete buffer;
}

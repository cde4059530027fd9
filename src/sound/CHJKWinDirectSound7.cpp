// The sound module: numbered sound slots loaded through the audio readers, played from memory or
// streamed, with the MIDI player beside them.

#include "sound/CHJKWinDirectSound7.h"

#include "sound/CHJKFluidSynthOutput.h"
#include "sound/CHJKWinMidi.h"
#include "sound/CHJKWinSoundAudioClassFactory.h"
#include "sound/CTOggFile.h"
#include "sound/CTRiffFile.h"
#include "sound/CTWaveFile.h"
#include "sound/HJKDebugString.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

const uint32_t kStreamSeconds = 10;
const uint32_t kRefillInterval = 1000;
// Returns to the start within one read of a looping stream: each is a new decoder (the Ogg reader's),
// so a tune of a few milliseconds must not make filling the ring thousands of them.
const int kMaxRoundsPerRead = 16;
const int kMaxExtension = 9;

// The text after the last '.' among the last nine characters, or those nine characters.
const char* ExtensionOf(const char* file)
{
    size_t length = strlen(file);
    const char* tail = file + (length > kMaxExtension ? length - kMaxExtension : 0);
    for (const char* p = file + length; p > tail; --p) {
        if (p[-1] == '.')
            return p;
    }
    return tail;
}

bool IsMidiName(const char* file)
{
    size_t length = strlen(file);
    return length >= 3 && (strcmp(file + length - 3, "mid") == 0 || strcmp(file + length - 3, "MID") == 0);
}

}  // namespace

CHJKWinDirectSound7::CHJKWinDirectSound7(const HJKSoundOptions& options)
    : clock(options.clock ? options.clock : CHJKSystemClock::Instance()), deviceOutput(options.deviceOutput),
      soundFont(options.soundFont ? options.soundFont : "")
{
}

CHJKWinDirectSound7::~CHJKWinDirectSound7()
{
    for (int i = 0; i < kSlotCount; ++i)
        ReleaseSlot(i);
    delete midi;
    delete midiOutput;
}

CHJKWinDirectSound7::SoundSlot* CHJKWinDirectSound7::SlotAt(int slot)
{
    return (slot >= 0 && slot < kSlotCount) ? &slots[slot] : nullptr;
}

bool CHJKWinDirectSound7::ForEachSlot(bool (CHJKWinDirectSound7::*operation)(int))
{
    for (int i = 0; i < kSlotCount; ++i)
        (this->*operation)(i);
    return true;
}

CHJKWinMidi* CHJKWinDirectSound7::Midi()
{
    if (!midi) {
        midiOutput = new (std::nothrow) CHJKFluidSynthOutput(&mixer, soundFont.c_str());
        midi = new (std::nothrow) CHJKWinMidi(midiOutput, clock);
    }
    return midi;
}

bool CHJKWinDirectSound7::Initialize(IHJKApp* app)
{
    // SDL's audio output needs no window; the application is still required, as by every module.
    if (!app || initialised)
        return false;
    // Without an output device the game goes on silently: slots still load and play into nothing.
    if (deviceOutput && mixer.OpenDevice() != 0)
        Log(HJK_LOG_LIB_ERROR, "CHJKWinDirectSound7::Initialize() DirectSoundCreate-Error.");
    initialised = true;

    CHJKWinSoundAudioClassFactory& registry = CHJKWinSoundAudioClassFactory::Instance();
#ifdef HJK_SOUND_RIFF_WAV
    registry.Register("wav", new (std::nothrow) CTRiffFile);
#else
    registry.Register("wav", new (std::nothrow) CTWaveFile);
#endif
    registry.Register("ogg", new (std::nothrow) CTOggFile);

    std::fill(std::begin(startedThisFrame), std::end(startedThisFrame), false);
    return true;
}

bool CHJKWinDirectSound7::Finalize()
{
    if (midi) {
        midi->Stop();
        midi->Close();
    }
    for (int i = 0; i < kSlotCount; ++i)
        ReleaseSlot(i);
    mixer.CloseDevice();
    initialised = false;
    midiOpenTried = false;
    return true;
}

bool CHJKWinDirectSound7::SecondInitialize()
{
    return true;
}

bool CHJKWinDirectSound7::BeginFrame()
{
    std::fill(std::begin(startedThisFrame), std::end(startedThisFrame), false);
    return true;
}

bool CHJKWinDirectSound7::EndFrame()
{
    return Update();
}

int CHJKWinDirectSound7::GetState(int slot)
{
    SoundSlot* s = SlotAt(slot);
    return s ? s->state : 0;
}

// ---- loading ----

bool CHJKWinDirectSound7::LoadEx(int slot, const char* file, bool stream, int ignored)
{
    return Load(slot, file, stream);
}

bool CHJKWinDirectSound7::Load(int slot, const char* file, bool stream)
{
    if (!SlotAt(slot) || !file)
        return false;
    return IsMidiName(file) ? LoadMidi(slot, file) : LoadSampled(slot, file, stream);
}

bool CHJKWinDirectSound7::LoadMidi(int slot, const char* file)
{
    ReleaseSlot(slot);
    // The synthesizer and its SoundFont are opened by the first MIDI file, not at start-up: a game
    // that plays no MIDI never pays for them. Without a MIDI output only MIDI files fail to load;
    // WAV and Ogg Vorbis work on.
    if (!midiOpenTried) {
        midiOpenTried = true;
        if (!Midi() || !midi->Open())
            Log(HJK_LOG_LIB_ERROR, "CHJKWinDirectSound7::LoadMidi|: no MIDI output, MIDI files cannot be played");
    }
    // A file that cannot be read or played is a failed load; the slot stays empty.
    slots[slot].isMidi = Midi() && midi->Load(slot, file);
    return slots[slot].isMidi;
}

bool CHJKWinDirectSound7::LoadSampled(int slot, const char* file, bool stream)
{
    ReleaseSlot(slot);
    SoundSlot& s = slots[slot];
    s.stream = stream;
    CTIAudioFile* reader = CHJKWinSoundAudioClassFactory::Instance().Create(ExtensionOf(file));
    if (!reader) {
        HJKDebugString("SOUND:Unknown format.\n");
        return true;
    }
    const HJKWaveFormat* format = reader->Open(file) ? reader->GetFormat() : nullptr;
    uint64_t bytes = 0;
    if (format && format->avgBytesPerSec)
        bytes = stream ? static_cast<uint64_t>(format->avgBytesPerSec) * kStreamSeconds : reader->GetDataSize();
    CHJKSoundBuffer* buffer =
        (bytes && bytes <= UINT32_MAX) ? mixer.CreateBuffer(*format, static_cast<uint32_t>(bytes)) : nullptr;
    if (!buffer) {
        // Said, so that a player missing a tune or an effect learns which file is at fault.
        Log(HJK_LOG_LIB_ERROR,
            "CHJKWinDirectSound7::Load|: %s cannot be loaded (missing, damaged or of an unplayable format)", file);
        reader->Close();
        delete reader;
        return false;
    }
    buffer->SetGroup(slotGroups[slot]);
    s.reader = reader;
    s.buffer = buffer;
    s.bufferBytes = static_cast<uint32_t>(bytes);
    s.state = 0;
    s.totalBytes = reader->GetDataSize();
    s.durationMs = static_cast<uint32_t>(static_cast<uint64_t>(s.totalBytes) * 1000 / format->avgBytesPerSec);
    Fill(s);
    return true;
}

// The whole buffer from the start of the data.
void CHJKWinDirectSound7::Fill(SoundSlot& s)
{
    void* region = nullptr;
    uint32_t size = 0;
    if (s.buffer->Lock(0, s.bufferBytes, &region, &size, nullptr, nullptr) != 0)
        return;
    size = ReadData(s, CTIAudioFile::kFromStart, region, size);
    s.buffer->Unlock(region, size, nullptr, 0);
}

// Reads from a Read position and keeps delivered as the bytes of the data read so far. A looping
// stream that reaches the end of its data goes on from the start, so that a file shorter than the
// ring repeats without a stretch of silence.
uint32_t CHJKWinDirectSound7::ReadData(SoundSlot& s, int position, void* buffer, uint32_t size)
{
    uint32_t got = size;
    s.reader->Read(position, buffer, &got);
    if (position == CTIAudioFile::kFromStart)
        s.delivered = 0;
    else if (position >= 0)
        s.delivered = HJKBytesAtTime(*s.reader->GetFormat(), static_cast<uint32_t>(position));
    s.delivered += got;
    uint32_t total = got;
    for (int round = 0; s.stream && s.loop && total < size && got > 0 && round < kMaxRoundsPerRead; ++round) {
        got = size - total;
        s.reader->Read(CTIAudioFile::kFromStart, static_cast<uint8_t*>(buffer) + total, &got);
        total += got;
        s.delivered = got;
    }
    return total;
}

void CHJKWinDirectSound7::ReleaseSlot(int slot)
{
    SoundSlot& s = slots[slot];
    if (s.isMidi && midi)
        midi->Release(slot);
    if (s.reader) {
        s.reader->Close();
        delete s.reader;
    }
    mixer.ReleaseBuffer(s.buffer);
    s = SoundSlot();
}

bool CHJKWinDirectSound7::Release(int slot)
{
    SoundSlot* s = SlotAt(slot);
    if (!s || (!s->isMidi && !s->reader && !s->buffer))
        return false;
    ReleaseSlot(slot);
    return true;
}

bool CHJKWinDirectSound7::ReleaseAll()
{
    return ForEachSlot(&CHJKWinDirectSound7::Release);
}

// ---- playing ----

bool CHJKWinDirectSound7::Play(int slot, bool loop)
{
    SoundSlot* s = SlotAt(slot);
    if (!s || startedThisFrame[slot])
        return false;
    startedThisFrame[slot] = true;
    s->loop = loop;
    if (s->isMidi) {
        s->state = 2;
        midi->Play(slot, loop);
        return true;
    }
    if (!s->buffer)
        return true;
    s->buffer->SetCurrentPosition(0);
    if (s->stream)
        Fill(*s);
    s->state = 2;
    s->carry = s->writeOffset = s->lastWriteCursor = 0;
    s->buffer->Play(s->stream || loop);
    if (s->stream)
        s->startTime = clock->Now();
    return true;
}

bool CHJKWinDirectSound7::Stop(int slot)
{
    SoundSlot* s = SlotAt(slot);
    if (!s || !IsLoaded(*s) || s->state != 2)
        return true;
    s->state = 0;
    if (s->isMidi)
        midi->Stop();
    else
        s->buffer->Stop();
    return true;
}

bool CHJKWinDirectSound7::StopAll()
{
    return ForEachSlot(&CHJKWinDirectSound7::Stop);
}

bool CHJKWinDirectSound7::Pause(int slot)
{
    SoundSlot* s = SlotAt(slot);
    if (!s || !IsLoaded(*s) || s->state != 2)
        return false;
    if (s->isMidi) {
        midi->Pause();
    } else {
        if (!s->stream)
            s->buffer->GetCurrentPosition(&s->pausedCursor, nullptr);
        s->pausedMs = static_cast<uint32_t>(GetPosition(slot));
        s->buffer->Stop();
    }
    s->state = 1;
    return true;
}

bool CHJKWinDirectSound7::PauseAll()
{
    return ForEachSlot(&CHJKWinDirectSound7::Pause);
}

bool CHJKWinDirectSound7::Resume(int slot)
{
    SoundSlot* s = SlotAt(slot);
    if (!s || !IsLoaded(*s) || s->state != 1)
        return false;
    s->state = 2;
    if (s->isMidi) {
        midi->Resume();
        return true;
    }
    if (s->stream) {
        Reposition(*s, s->pausedMs);
        s->startTime = clock->Now() - s->pausedMs;
    } else {
        s->buffer->SetCurrentPosition(s->pausedCursor);
    }
    s->buffer->Play(s->stream || s->loop);
    return true;
}

bool CHJKWinDirectSound7::ResumeAll()
{
    return ForEachSlot(&CHJKWinDirectSound7::Resume);
}

// ---- streaming ----

bool CHJKWinDirectSound7::Update()
{
    for (int i = 0; i < kSlotCount; ++i) {
        startedThisFrame[i] = false;
        SoundSlot& s = slots[i];
        if (IsLoaded(s) && s.state == 2 && s.stream)
            Refill(s);
    }
    return true;
}

// Writes what has been played since the previous refill with the data that follows, at most once a
// second per stream (at once after a reposition). A non-looping stream ends by the clock.
void CHJKWinDirectSound7::Refill(SoundSlot& s)
{
    if (s.isMidi || !s.buffer)
        return;
    uint32_t now = clock->Now();
    if (!s.loop && now - s.startTime >= s.durationMs) {
        s.buffer->Stop();
        s.state = 0;
        return;
    }
    if (now - s.lastRefill < kRefillInterval && !s.seekPending)
        return;
    s.seekPending = false;
    uint32_t playCursor = 0, writeCursor = 0;
    s.buffer->GetCurrentPosition(&playCursor, &writeCursor);
    s.lastRefill = now;

    uint32_t n =
        static_cast<uint32_t>((static_cast<uint64_t>(s.bufferBytes) + writeCursor - s.lastWriteCursor) % s.bufferBytes);
    if (s.writeOffset < playCursor && playCursor < static_cast<uint64_t>(s.writeOffset) + n)
        n = playCursor - s.writeOffset;  // never overwrite what has not been played
    s.lastWriteCursor = writeCursor;
    uint64_t wanted = static_cast<uint64_t>(n) + s.carry;
    s.carry = 0;
    if (s.writeOffset + wanted > s.bufferBytes) {
        s.carry = static_cast<uint32_t>(s.writeOffset + wanted - s.bufferBytes);
        wanted = s.bufferBytes - s.writeOffset;  // a refill never wraps
    }
    void* region = nullptr;
    uint32_t requested = 0;
    if (wanted == 0 ||
        s.buffer->Lock(s.writeOffset, static_cast<uint32_t>(wanted), &region, &requested, nullptr, nullptr) != 0)
        return;
    uint32_t read = 0;
    if (s.delivered < s.totalBytes) {
        read = requested;
        s.reader->Read(CTIAudioFile::kContinue, region, &read);
        s.delivered += read;
    } else if (s.loop) {
        read = requested;
        s.reader->Read(CTIAudioFile::kFromStart, region, &read);
        s.delivered = read;
    }
    s.buffer->Unlock(region, read, nullptr, 0);
    if (read < requested)
        s.carry += requested - read;
    s.writeOffset = (s.writeOffset + read) % s.bufferBytes;
}

// New data from `milliseconds` on is written at the write cursor; the stream keeps playing and the
// next refill follows at once. The whole ring is rewritten, as by Play: with less ahead of the play
// cursor, the once-a-second refill could fall behind it and play ten-second-old data from then on.
void CHJKWinDirectSound7::Reposition(SoundSlot& s, uint32_t milliseconds)
{
    uint32_t writeCursor = 0;
    s.buffer->GetCurrentPosition(nullptr, &writeCursor);
    void* regions[2] = {};
    uint32_t lengths[2] = {};
    if (s.buffer->Lock(writeCursor, s.bufferBytes, &regions[0], &lengths[0], &regions[1], &lengths[1]) != 0)
        return;
    lengths[0] = ReadData(s, static_cast<int>(milliseconds), regions[0], lengths[0]);
    lengths[1] = regions[1] ? ReadData(s, CTIAudioFile::kContinue, regions[1], lengths[1]) : 0;
    s.buffer->Unlock(regions[0], lengths[0], regions[1], lengths[1]);
    uint32_t written = lengths[0] + lengths[1];
    s.writeOffset = static_cast<uint32_t>((static_cast<uint64_t>(writeCursor) + written) % s.bufferBytes);
    s.lastWriteCursor = writeCursor;
    s.carry = 0;
    s.seekPending = true;
}

// ---- position ----

int CHJKWinDirectSound7::GetPosition(int slot)
{
    SoundSlot* s = SlotAt(slot);
    if (!s)
        return 0;
    if (s->isMidi)
        return static_cast<int>(midi->GetPosition());
    if (!s->buffer)
        return 0;
    if (s->state == 1)
        return static_cast<int>(s->pausedMs);
    if (s->stream)
        return static_cast<int>(clock->Now() - s->startTime);
    uint32_t playCursor = 0;
    s->buffer->GetCurrentPosition(&playCursor, nullptr);
    uint32_t bytesPerSecond = s->buffer->GetFormat().avgBytesPerSec;
    // Bytes per millisecond truncated, as the library always computed it; below 1000 bytes per
    // second that would be zero, and the exact ratio is taken instead.
    uint32_t bytesPerMs = bytesPerSecond / 1000;
    return static_cast<int>(bytesPerMs ? playCursor / bytesPerMs
                                       : static_cast<uint64_t>(playCursor) * 1000 / bytesPerSecond);
}

bool CHJKWinDirectSound7::SetPosition(int slot, int milliseconds)
{
    SoundSlot* s = SlotAt(slot);
    if (!s || !IsSampled(*s))
        return false;
    uint32_t ms = static_cast<uint32_t>(std::max(milliseconds, 0));
    if (s->stream) {
        Reposition(*s, ms);
        s->startTime = clock->Now() - ms;
        s->pausedMs = ms;
    } else {
        s->buffer->SetCurrentPosition(s->buffer->GetFormat().avgBytesPerSec * (ms / 1000));
    }
    return true;
}

// ---- volume, pan, frequency ----

bool CHJKWinDirectSound7::SetVolume(int slot, int percent)
{
    SoundSlot* s = SlotAt(slot);
    if (s && IsSampled(*s))
        s->buffer->SetVolume(std::clamp(percent, 0, 100) * 100 - 10000);
    return true;
}

int CHJKWinDirectSound7::GetVolume(int slot)
{
    SoundSlot* s = SlotAt(slot);
    return (s && IsSampled(*s)) ? 100 + s->buffer->GetVolume() / 100 : 100;
}

bool CHJKWinDirectSound7::SetPan(int slot, int pan)
{
    SoundSlot* s = SlotAt(slot);
    if (s && IsSampled(*s))
        s->buffer->SetPan(std::clamp(pan, -10000, 10000));
    return true;
}

int CHJKWinDirectSound7::GetPan(int slot)
{
    SoundSlot* s = SlotAt(slot);
    return (s && IsSampled(*s)) ? s->buffer->GetPan() : 0;
}

int CHJKWinDirectSound7::GetFrequency(int slot)
{
    SoundSlot* s = SlotAt(slot);
    return (s && IsSampled(*s)) ? static_cast<int>(s->buffer->GetFrequency()) : 0;
}

void CHJKWinDirectSound7::SetFrequency(int slot, int hertz)
{
    SoundSlot* s = SlotAt(slot);
    if (s && IsSampled(*s))
        s->buffer->SetFrequency(static_cast<uint32_t>(hertz));
}

static_assert(HJK_SOUND_GROUP_COUNT == CHJKMixer::kGroupCount, "the mixer keeps a gain for every group");

bool CHJKWinDirectSound7::SetSlotGroup(int slot, int group)
{
    SoundSlot* s = SlotAt(slot);
    if (!s || group < 0 || group >= HJK_SOUND_GROUP_COUNT)
        return false;
    slotGroups[slot] = group;
    if (s->buffer)
        s->buffer->SetGroup(group);
    return true;
}

bool CHJKWinDirectSound7::SetGroupGain(int group, int percent)
{
    return mixer.SetGroupGain(group, std::clamp(percent, 0, 100) / 100.0f) == 0;
}

// ---- files and registry ----

const char* CHJKWinDirectSound7::GetFileName(int slot)
{
    SoundSlot* s = SlotAt(slot);
    return (s && s->reader) ? s->reader->GetFileName() : nullptr;
}

bool CHJKWinDirectSound7::RegisterAudioFormat(const char* extension, CTIAudioFile* prototype)
{
    // The registry keeps an instance of its own; the caller keeps the prototype.
    return prototype && CHJKWinSoundAudioClassFactory::Instance().Register(extension, prototype->Create());
}

int CHJKWinDirectSound7::SetDirectory(const char* path)
{
    snprintf(directory, sizeof directory, "%s", path ? path : "");
    return 0;
}

#pragma once

#include "app/HJKDebugOut.h"
#include "sound/HJKClock.h"
#include "sound/IHJKMidiOutput.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// Tempo of a song: microseconds per quarter note and the values derived from it.
struct HJKMidiTempo {
    uint32_t tempo;
    uint16_t division;
    uint8_t format;
    uint8_t trackCount;
    double beatsPerMinute;
    double msPerTick;
    double beatsPerTick;

    void Set(uint32_t microsecondsPerQuarter);
};

// One event of a song's time-ordered list.
struct HJKMidiEvent {
    uint32_t time;  // ticks while parsing, milliseconds from the song start after loading
    uint32_t data;  // packed short message, tempo, time signature, or offset of the bytes in the song's pool
    int16_t kind;   // status & 0xF0 for channel events, 0xF0/0xF7 SysEx, 0xFF meta, -1 end of list
    int16_t metaType;
    uint8_t length;  // SysEx data length; the message is length + 1 bytes, the last being 0xF7
    uint8_t channel;
};

// A loaded song: its events ending with one end marker, the bytes they refer to, its tempo after loading.
struct HJKMidiSong {
    std::vector<HJKMidiEvent> events;
    std::vector<uint8_t> pool;  // SysEx messages and NUL-terminated meta texts
    HJKMidiTempo tempo;
};

// Turns a whole Standard MIDI File image into a song; false for anything malformed (nothing is read
// outside the image).
bool HJKParseMidiFile(const uint8_t* image, size_t size, HJKMidiSong* song);

// Standard MIDI File player (formats 0 and 1): up to 256 loaded songs, one playing at a time. Loading
// turns a file into one list of events timed in milliseconds; a timer thread of ours ticks every 5 ms
// and sends each event whose time has come to the MIDI output. The playback fields are shared between
// that thread and the caller's under one lock.
class CHJKWinMidi : public CHJKBase {
public:
    static constexpr int kSongCount = 256;
    static constexpr int kEndOfList = -1;

    // output and clock are not owned; a null clock is the system clock.
    explicit CHJKWinMidi(IHJKMidiOutput* output, IHJKClock* clock = nullptr);
    ~CHJKWinMidi() override;

    bool Open();
    bool Load(int index, const char* file);
    bool Play(int index, bool loop);
    bool Stop();
    bool Pause();
    bool Resume();
    uint32_t GetPosition();
    bool Release(int index);
    bool Close();

    // One timer period: sends the events that are due. Run by the timer thread every period.
    void TimerTick();

private:
    void SendSoundOff();
    void ReportSysEx(const HJKMidiSong& song);
    void TimerLoop();
    void FreeSong(int index);

    IHJKMidiOutput* output;
    IHJKClock* clock;
    std::mutex lock;  // the playback fields below, between the timer thread and the caller
    bool started = false;
    bool loop = false;
    bool playing = false;
    uint32_t startTime = 0;
    int32_t next = 0;
    uint32_t lastTick = 0;
    std::thread timer;  // runs while a song is started
    std::atomic<bool> timerRunning{false};
    HJKMidiSong* songs[kSongCount] = {};
    uint16_t period = 0;
    uint16_t requestedPeriod = 5;
    int32_t current = -1;
};

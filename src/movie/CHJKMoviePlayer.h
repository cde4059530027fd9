#pragma once

#include "app/HJKDebugOut.h"
#include "app/HJKFramePacer.h"
#include "sound/CHJKMixer.h"

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;
struct HJKFFmpeg;

// One decoded picture: BGRA rows (SDL's ARGB8888 on little-endian hosts) at the video's size.
struct CHJKMovieFrame {
    std::vector<uint8_t> pixels;
    int pitch = 0;
    int64_t time = 0;     // presentation time, 100 ns units from the start of the movie
    uint32_t serial = 0;  // changes with every picture the decoder delivers
};

// Plays one video file: a thread of its own demuxes and decodes it ahead of a playback clock, the
// main thread takes the picture due at the clock and the mixer pulls the sound. Nothing here
// waits for the decoder: when decoding falls behind the clock, late pictures are skipped.
// Times are in 100-nanosecond units. Sound comes out as float stereo at the rate given to Open.
// The playback clock runs on the clock it is given (the game's: the monotonic clock); only its
// Now() is read, from all three threads.
class CHJKMoviePlayer : public CHJKBase, public IHJKMixerSource {
public:
    explicit CHJKMoviePlayer(IHJKFrameClock& clock);
    ~CHJKMoviePlayer() override;

    // Opens a file (host path) and starts decoding at its beginning, clock halted. 0 or -1.
    int Open(const char* hostPath, int audioRate);
    void Close();
    bool IsOpen() const { return format != nullptr; }
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    bool HasVideo() const { return videoCodec != nullptr; }
    bool HasAudio() const { return audioCodec != nullptr; }

    // The clock: runs, halts with its position kept, or moves (the decoder follows).
    void Run();
    void Halt();
    void Seek(int64_t position);
    int64_t GetPosition();
    // True once the clock has passed the end of what could be read of every stream (a read error
    // ends the file there); always true with no file open.
    bool HasEnded();

    // Main thread: makes the newest picture due at the clock the shown one and returns it
    // (nullptr before the first picture). The frame stays valid until the next call or Close.
    const CHJKMovieFrame* UpdateShownFrame();

    // Mixer thread: adds the sound due at the clock's position while the clock runs.
    void MixInto(float* out, int frames, int rate) override;

private:
    bool OpenStreams();
    bool OpenDecoder(int stream, AVCodecContext** codec);
    void DecodeLoop();
    void WaitForChange(std::unique_lock<std::mutex>& guard);
    bool NeedsMoreVideo();
    bool NeedsMoreAudio();
    void ReadNextPacket(bool wantVideo, uint32_t generation);
    void DecodeVideoPacket(AVPacket* packet, uint32_t generation);
    void DecodeAudioPacket(AVPacket* packet, uint32_t generation);
    void DeliverVideoFrame(AVFrame* frame, uint32_t generation);
    void ConvertAndQueue(AVFrame* frame, int64_t time, uint32_t generation);
    bool PrepareResampler(const AVFrame* frame);
    void ResampleAudio(const AVFrame* frame, uint32_t generation);
    void FlushResampler(uint32_t generation);
    void QueueAudio(const float* samples, int count, uint32_t generation);
    void FinishStreams(uint32_t generation);
    void SeekStreams(int64_t target);
    void MarkPrimed();
    void NoteStreamEnd(int64_t end);
    int64_t StreamTime(int64_t pts, int stream) const;
    int64_t NowTicks() const;
    int64_t PositionLocked() const;
    void ReclaimPassedFrames(int64_t position);
    void DropPassedAudio(int64_t sample);
    void ClearQueuesLocked();
    void ClearPendingPackets();

    IHJKFrameClock& clock;

    // File and decoders, used by the decoder thread once it runs.
    const HJKFFmpeg* ff = nullptr;  // FFmpeg's functions, set by the first Open
    FILE* file = nullptr;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* videoCodec = nullptr;
    AVCodecContext* audioCodec = nullptr;
    int videoStream = -1;
    int audioStream = -1;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVFrame* decoded = nullptr;
    AVFrame* heldFrame = nullptr;  // newest picture before a seek target, waiting for its successor
    bool hasHeldFrame = false;
    int64_t heldTime = 0;
    int64_t lastVideoTime = 0;
    int lateSkips = 0;
    bool readerAtEnd = false;
    int resamplerFormat = -1;
    int resamplerRate = 0;
    int resamplerChannels = 0;
    AVPacket* packet = nullptr;
    std::vector<AVPacket*> pendingVideo;  // video packets read while the picture queue was full
    std::vector<float> convertBuffer;
    int64_t frameDuration = 0;
    int64_t seekTarget = 0;        // pictures and sound before it are skipped after a seek
    int64_t audioNextSample = -1;  // output sample index of the next converted sound
    int64_t audioSkipUntil = 0;    // output sample index of a seek target
    int width = 0;
    int height = 0;
    int audioRate = 44100;

    // Shared with the main and mixer threads under lock.
    std::mutex lock;
    std::condition_variable wake;
    std::thread decoder;
    bool quit = false;
    bool seekRequested = false;
    int64_t requestedSeek = 0;
    uint32_t generation = 0;  // bumped by every seek; stale deliveries are dropped
    bool running = false;
    bool primed = false;  // the decoder has delivered since the last open or seek
    int64_t clockBase = 0;
    int64_t clockAnchor = 0;  // time of the given clock at which clockBase held
    bool endOfFile = false;
    int64_t streamEnd = 0;
    std::vector<CHJKMovieFrame> frames;
    std::vector<int> freeFrames;
    std::vector<int> queuedFrames;  // oldest first
    int shownFrame = -1;            // owned by the main thread
    uint32_t nextSerial = 1;
    std::vector<float> ring;  // stereo sound ahead of the clock
    size_t ringHead = 0;
    size_t ringCount = 0;         // in stereo frames
    int64_t ringStartSample = 0;  // output sample index of the oldest frame in the ring
};

// The movie decoder on FFmpeg: a thread of its own reads and decodes; pictures and sound are handed
// to the main thread and the mixer by their times.

#include "movie/CHJKMoviePlayer.h"

#include "app/HJKFile.h"
#include "movie/HJKFFmpeg.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Plays a movie file by decoding ahead on one thread and handing out pictures and sound by a
// shared clock. Open prepares FFmpeg and starts DecodeLoop, which fills a few picture slots and a
// ring of stereo samples; UpdateShownFrame and MixInto take from them what is due. The clock,
// queues and flags shared by the threads are guarded by one mutex, while decoding runs without it.
// Seek raises a generation number, and work begun under an older number is thrown away. Close must
// join the thread before it frees what the thread uses.
const int64_t kTicksPerSecond = 10000000;                           // 100 ns units
const int64_t kLatestPosition = kTicksPerSecond * 3600 * 24 * 365;  // keeps clock sums far from overflow
const AVRational kTickBase = {1, 10000000};
const int kFrameCount = 4;  // one shown, the rest queued ahead of the clock
const int kMaxVideoSide = 8192;
const size_t kMaxPendingPackets = 120;  // about four seconds of video read ahead for the sound
const int kMaxLateSkips = 3;            // a slow decoder still delivers every fourth picture
const size_t kIoBufferSize = 32768;

// Rescales through a wide intermediate, so large positions do not overflow: 5000000 ticks at 44100
// Hz are 22050 samples.
int64_t TicksToSamples(const HJKFFmpeg* ff, int64_t ticks, int rate)
{
    return ff->av_rescale(ticks, rate, kTicksPerSecond);
}

int64_t SamplesToTicks(const HJKFFmpeg* ff, int64_t samples, int rate)
{
    return ff->av_rescale(samples, kTicksPerSecond, rate);
}

// The file is read through the program's own stdio stream, so no protocol or device name in a
// movie's file name is ever interpreted.
int ReadFromFile(void* opaque, uint8_t* buffer, int size)
{
    size_t count = fread(buffer, 1, static_cast<size_t>(size), static_cast<FILE*>(opaque));
    // A count of zero, whether from the end or from a read error, is reported as the end of the
    // file.
    return count == 0 ? AVERROR_EOF : static_cast<int>(count);
}

int64_t SeekInFile(void* opaque, int64_t offset, int whence)
{
    FILE* file = static_cast<FILE*>(opaque);
    if (whence == AVSEEK_SIZE) {
        // The size query must not move the stream, so the place is remembered here and restored
        // below; otherwise the next read would start at the end.
        off_t current = ftello(file);
        if (fseeko(file, 0, SEEK_END) != 0)
            return -1;
        off_t size = ftello(file);
        fseeko(file, current, SEEK_SET);
        return size;
    }
    // AVSEEK_FORCE is only a hint added to whence, and fseeko would not accept it.
    if (fseeko(file, offset, whence & ~AVSEEK_FORCE) != 0)
        return -1;
    return ftello(file);
}

}  // namespace

CHJKMoviePlayer::CHJKMoviePlayer(IHJKFrameClock& clock) : clock(clock) {}

// A thread that is still joinable when destroyed would terminate the program, so Close has to run
// first.
CHJKMoviePlayer::~CHJKMoviePlayer()
{
    Close();
}

// Closes the previous movie, then builds up file, stream, container and decoders, and starts the
// thread last. Failures after the file is open go through Close, which copes with a half-built
// state. Returns 0 or -1.
int CHJKMoviePlayer::Open(const char* hostPath, int rate)
{
    Close();
    std::string missing;
    ff = HJKFFmpegOnce(&missing);
    if (!ff) {
        Log(HJK_LOG_LIB_ERROR, "CHJKMoviePlayer::Open|: FFmpeg not loaded: %s", missing.c_str());
        return -1;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        int fallback = CHJKMixer::kOutputRate;
        // Written under the lock because MixInto compares this rate on the mixer's side.
        audioRate = rate > 0 ? rate : fallback;
    }
    file = HJKOpenHostFile(hostPath, "rb");
    if (!file)
        return -1;
    uint8_t* ioBuffer = static_cast<uint8_t*>(ff->av_malloc(kIoBufferSize));
    if (ioBuffer)
        io = ff->avio_alloc_context(ioBuffer, kIoBufferSize, 0, file, ReadFromFile, nullptr, SeekInFile);
    if (!io) {
        // No context took the buffer over, so Close could not find it; freeing null is harmless.
        ff->av_free(ioBuffer);
        Close();
        return -1;
    }
    format = ff->avformat_alloc_context();
    if (!format) {
        Close();
        return -1;
    }
    format->pb = io;
    // Tells FFmpeg that the stream belongs to the caller, so closing the container leaves it for
    // Close to free.
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The name only hints the container by its extension; the bytes come from the stream above.
    if (ff->avformat_open_input(&format, hostPath, nullptr, nullptr) < 0 || !OpenStreams()) {
        Close();
        return -1;
    }

    decoded = ff->av_frame_alloc();
    heldFrame = ff->av_frame_alloc();
    packet = ff->av_packet_alloc();
    if (!decoded || !heldFrame || !packet) {
        Close();
        return -1;
    }
    // The mixer may already be calling: what it reads changes only under the lock.
    std::lock_guard<std::mutex> guard(lock);
    if (HasVideo()) {
        frames.resize(kFrameCount);
        // Each slot is one BGRA picture, all of them free at first: 640 by 480 gives a pitch of
        // 2560 and 1228800 bytes. From here on a slot is free, queued, shown or being filled, and
        // only one of these at a time.
        for (int i = 0; i < kFrameCount; ++i) {
            frames[i].pitch = width * 4;
            frames[i].pixels.assign(static_cast<size_t>(width) * height * 4, 0);
            freeFrames.push_back(i);
        }
    }
    if (HasAudio())
        ring.assign(static_cast<size_t>(audioRate) * 2 * 2, 0.0f);  // two seconds of stereo
    quit = false;
    running = false;
    primed = false;
    clockBase = 0;
    // No picture time is at or below this value in practice, so without a seek no picture is held
    // back.
    seekTarget = INT64_MIN;
    audioSkipUntil = 0;
    // A negative value makes the next decoded sound take its place from its timestamp.
    audioNextSample = -1;
    // A first picture without a timestamp thereby lands at time 0.
    lastVideoTime = -frameDuration;
    lateSkips = 0;
    // Comes after all state is set; the new thread then waits for the lock until this method
    // returns.
    decoder = std::thread(&CHJKMoviePlayer::DecodeLoop, this);
    return 0;
}

bool CHJKMoviePlayer::OpenStreams()
{
    if (ff->avformat_find_stream_info(format, nullptr) < 0)
        return false;
    videoStream = ff->av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoStream >= 0) {
        const AVCodecParameters* parameters = format->streams[videoStream]->codecpar;
        // The limits are checked before the size is used to allocate the picture slots.
        bool sane = parameters->width > 0 && parameters->height > 0 && parameters->width <= kMaxVideoSide &&
                    parameters->height <= kMaxVideoSide;
        if (sane && OpenDecoder(videoStream, &videoCodec)) {
            width = parameters->width;
            height = parameters->height;
            AVRational rate = ff->av_guess_frame_rate(format, format->streams[videoStream], nullptr);
            // One picture's length in ticks: 25 per second gives 400000, and 30000/1001 gives
            // 333667. Without a usable rate 25 per second is assumed.
            frameDuration =
                rate.num > 0 && rate.den > 0 ? ff->av_rescale_q(1, av_inv_q(rate), kTickBase) : kTicksPerSecond / 25;
        } else {
            // An unusable picture stream is dropped, and the movie can still play as sound alone.
            videoStream = -1;
        }
    }
    audioStream = ff->av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audioStream >= 0 && !OpenDecoder(audioStream, &audioCodec))
        audioStream = -1;
    return HasVideo() || HasAudio();
}

bool CHJKMoviePlayer::OpenDecoder(int stream, AVCodecContext** codec)
{
    const AVCodecParameters* parameters = format->streams[stream]->codecpar;
    const AVCodec* decoderKind = ff->avcodec_find_decoder(parameters->codec_id);
    if (!decoderKind)
        return false;
    *codec = ff->avcodec_alloc_context3(decoderKind);
    if (*codec && ff->avcodec_parameters_to_context(*codec, parameters) >= 0 &&
        ff->avcodec_open2(*codec, decoderKind, nullptr) >= 0)
        return true;
    // Also resets the pointer to null, which SeekStreams relies on when it decides what to flush.
    ff->avcodec_free_context(codec);
    return false;
}

void CHJKMoviePlayer::Close()
{
    if (decoder.joinable()) {
        {
            // Setting the flag under the lock keeps the thread from missing it between its test
            // and its wait. The block ends before the join, since the thread needs the lock to
            // leave its loop.
            std::lock_guard<std::mutex> guard(lock);
            quit = true;
        }
        wake.notify_all();
        decoder.join();
    }
    if (ff) {  // nothing of FFmpeg's is held before the libraries are loaded
        ClearPendingPackets();
        ff->av_packet_free(&packet);
        ff->av_frame_free(&decoded);
        ff->av_frame_free(&heldFrame);
        hasHeldFrame = false;
        ff->sws_freeContext(scaler);
        scaler = nullptr;
        ff->swr_free(&resampler);
        ff->avcodec_free_context(&videoCodec);
        ff->avcodec_free_context(&audioCodec);
        ff->avformat_close_input(&format);
        if (io) {
            // The buffer is freed through the context because FFmpeg may have replaced the one
            // given in Open.
            ff->av_freep(&io->buffer);
            ff->avio_context_free(&io);
        }
    }
    // Closed only after the container and its stream context, which read through it.
    if (file) {
        fclose(file);
        file = nullptr;
    }
    videoStream = audioStream = -1;
    width = height = 0;
    readerAtEnd = false;
    // The thread is gone, but the mixer may still call; with the ring emptied under the lock
    // MixInto returns early.
    std::lock_guard<std::mutex> guard(lock);
    frames.clear();
    freeFrames.clear();
    queuedFrames.clear();
    shownFrame = -1;
    ring.clear();
    ringHead = ringCount = 0;
    endOfFile = false;
    streamEnd = 0;
    seekRequested = false;
    running = false;
}

void CHJKMoviePlayer::Run()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        // Setting the anchor again on a running clock would throw away the time passed since the
        // last one.
        if (running)
            return;
        running = true;
        clockAnchor = NowTicks();
    }
    // While the clock is halted the decoder sleeps without a timeout, so it has to be woken.
    wake.notify_all();
}

void CHJKMoviePlayer::Halt()
{
    std::lock_guard<std::mutex> guard(lock);
    if (!running)
        return;
    // Must be read before running is cleared, because PositionLocked adds the elapsed time only
    // while the clock runs.
    clockBase = PositionLocked();
    running = false;
}

// Moves the clock and empties the queues at once, but leaves the seek in the file to the decoder
// thread, which alone uses the FFmpeg contexts while it runs.
void CHJKMoviePlayer::Seek(int64_t position)
{
    if (!IsOpen())
        return;
    {
        std::lock_guard<std::mutex> guard(lock);
        clockBase = std::clamp<int64_t>(position, 0, kLatestPosition);
        clockAnchor = NowTicks();
        // Holds the clock at the target until something decoded from there arrives.
        primed = false;
        requestedSeek = clockBase;
        seekRequested = true;
        // Results still being decoded for the old position no longer match and are discarded.
        ++generation;
        endOfFile = false;
        streamEnd = 0;
        ClearQueuesLocked();
    }
    wake.notify_all();
}

int64_t CHJKMoviePlayer::GetPosition()
{
    std::lock_guard<std::mutex> guard(lock);
    return PositionLocked();
}

bool CHJKMoviePlayer::HasEnded()
{
    if (!IsOpen())
        return true;
    std::lock_guard<std::mutex> guard(lock);
    // Reaching the end of the file is not enough: what is queued still has to play until the clock
    // passes the latest end noted.
    return endOfFile && PositionLocked() >= streamEnd;
}

// The clock waits for the decoder's first delivery after an open or a seek, so playback starts
// with its first picture instead of skipping the pictures decoded while it was already running.
// The given clock counts nanoseconds.
int64_t CHJKMoviePlayer::NowTicks() const
{
    return clock.Now() / 100;
}

int64_t CHJKMoviePlayer::PositionLocked() const
{
    // With a base of 20000000 and an anchor 3000000 ticks ago the position is 23000000.
    if (running && primed)
        return clockBase + (NowTicks() - clockAnchor);
    return clockBase;
}

// Called with the lock held. Only the first delivery sets the anchor, so the time spent waiting
// for it is not counted as playing time.
void CHJKMoviePlayer::MarkPrimed()
{
    if (primed)
        return;
    primed = true;
    clockAnchor = NowTicks();
}

const CHJKMovieFrame* CHJKMoviePlayer::UpdateShownFrame()
{
    if (!HasVideo())
        return nullptr;
    {
        std::lock_guard<std::mutex> guard(lock);
        int64_t position = PositionLocked();
        ReclaimPassedFrames(position);
        // After the reclaiming at most the front picture can be due. It replaces the shown one,
        // whose slot becomes free.
        if (!queuedFrames.empty() && frames[queuedFrames.front()].time <= position) {
            if (shownFrame >= 0)
                freeFrames.push_back(shownFrame);
            shownFrame = queuedFrames.front();
            queuedFrames.erase(queuedFrames.begin());
        }
    }
    wake.notify_all();
    // The shown slot is in neither list, so the decoder does not write to it before a later call
    // replaces it. If nothing newer is due, the same picture is returned again.
    return shownFrame >= 0 ? &frames[shownFrame] : nullptr;
}

// Queued pictures whose successor is already due will never be shown.
void CHJKMoviePlayer::ReclaimPassedFrames(int64_t position)
{
    // With queued times 0, 400000 and 800000 at position 900000, the first two are freed and the
    // last stays.
    while (queuedFrames.size() >= 2 && frames[queuedFrames[1]].time <= position) {
        freeFrames.push_back(queuedFrames.front());
        queuedFrames.erase(queuedFrames.begin());
    }
}

void CHJKMoviePlayer::DropPassedAudio(int64_t sample)
{
    if (sample <= ringStartSample || ringCount == 0)
        return;
    // Drops at most what the ring holds; a sample is a left and right pair, hence the halved ring
    // size below.
    size_t drop = static_cast<size_t>(std::min<int64_t>(sample - ringStartSample, static_cast<int64_t>(ringCount)));
    ringHead = (ringHead + drop) % (ring.size() / 2);
    ringCount -= drop;
    ringStartSample += static_cast<int64_t>(drop);
}

// The shown slot is left alone, so the old picture stays up until one from the new position is
// due.
void CHJKMoviePlayer::ClearQueuesLocked()
{
    freeFrames.insert(freeFrames.end(), queuedFrames.begin(), queuedFrames.end());
    queuedFrames.clear();
    ringHead = ringCount = 0;
}

void CHJKMoviePlayer::MixInto(float* out, int count, int rate)
{
    if (count <= 0)
        return;
    std::lock_guard<std::mutex> guard(lock);
    // Returning leaves the output untouched, which amounts to silence. An empty ring also has to
    // stop here, as the capacity below would be zero.
    if (rate != audioRate || !running || !primed || ring.empty())
        return;
    // Sound within a tenth of a second of the clock plays on; beyond that it is skipped or waited for.
    const int64_t tolerance = audioRate / 10;
    int64_t position = TicksToSamples(ff, PositionLocked(), audioRate);
    DropPassedAudio(position - tolerance);
    int64_t lead = ringStartSample - position;
    // At 44100 Hz the tolerance is 4410 samples. A lead of 4000 plays at once; a lead of 5000
    // leaves 5000 samples silent, or the whole block if it is shorter.
    size_t silence = lead > tolerance ? static_cast<size_t>(std::min<int64_t>(count, lead)) : 0;
    size_t capacity = ring.size() / 2;
    size_t copy = std::min(static_cast<size_t>(count) - silence, ringCount);
    for (size_t i = 0; i < copy; ++i) {
        size_t at = (ringHead + i) % capacity;
        // Adds to the buffer, so that sound already mixed there is kept.
        out[(silence + i) * 2] += ring[at * 2];
        out[(silence + i) * 2 + 1] += ring[at * 2 + 1];
    }
    ringHead = (ringHead + copy) % capacity;
    ringCount -= copy;
    ringStartSample += static_cast<int64_t>(copy);
}

void CHJKMoviePlayer::DecodeLoop()
{
    std::unique_lock<std::mutex> guard(lock);
    while (!quit) {
        // Seeks come before other work, so no packet from the old position is decoded needlessly.
        if (seekRequested) {
            seekRequested = false;
            int64_t target = requestedSeek;
            guard.unlock();
            SeekStreams(target);
            guard.lock();
            continue;
        }
        // Taken in the same locked section as the decisions below; a seek during the unlocked work
        // then shows up as a mismatch.
        uint32_t current = generation;
        bool wantVideo = NeedsMoreVideo();
        bool wantAudio = NeedsMoreAudio();
        bool decodePending = wantVideo && !pendingVideo.empty();
        // Sound may need reading while all picture slots are full; the video packets met on the
        // way wait in pendingVideo.
        bool readMore = !readerAtEnd && (wantVideo || wantAudio);
        // The decoders are drained only after the waiting packets are used up, and endOfFile keeps
        // it from being done again.
        bool drain = readerAtEnd && pendingVideo.empty() && !endOfFile;
        if (!decodePending && !readMore && !drain) {
            WaitForChange(guard);
            continue;
        }
        guard.unlock();
        if (decodePending) {
            AVPacket* next = pendingVideo.front();
            pendingVideo.erase(pendingVideo.begin());
            DecodeVideoPacket(next, current);
            ff->av_packet_free(&next);
        } else if (readMore) {
            ReadNextPacket(wantVideo, current);
        } else {
            FinishStreams(current);
        }
        guard.lock();
    }
}

// A running clock frees pictures and sound by itself; a halted one only when the main thread says so.
void CHJKMoviePlayer::WaitForChange(std::unique_lock<std::mutex>& guard)
{
    if (running)
        wake.wait_for(guard, std::chrono::milliseconds(5));
    else
        wake.wait(guard);
}

bool CHJKMoviePlayer::NeedsMoreVideo()
{
    if (!HasVideo())
        return false;
    ReclaimPassedFrames(PositionLocked());
    return !freeFrames.empty();
}

bool CHJKMoviePlayer::NeedsMoreAudio()
{
    // The cap bounds the memory used when the file has long runs of video between its sound
    // packets.
    if (!HasAudio() || pendingVideo.size() >= kMaxPendingPackets)
        return false;
    int64_t position = TicksToSamples(ff, PositionLocked(), audioRate);
    DropPassedAudio(position - audioRate / 10);
    int64_t ahead = ringStartSample + static_cast<int64_t>(ringCount) - position;
    // Keeps half a second ready, 22050 samples at 44100 Hz. An empty ring is tested separately
    // because its start sample is out of date.
    return ringCount == 0 || ahead < audioRate / 2;
}

void CHJKMoviePlayer::ReadNextPacket(bool wantVideo, uint32_t current)
{
    int result = ff->av_read_frame(format, packet);
    if (result == AVERROR(EAGAIN))
        return;
    if (result < 0) {
        // The end of the file and a read error both end the movie once what was decoded has played.
        readerAtEnd = true;
        return;
    }
    if (packet->stream_index == videoStream && HasVideo()) {
        // Decoding directly is allowed only with nothing waiting; otherwise this packet would
        // overtake earlier ones.
        if (wantVideo && pendingVideo.empty()) {
            DecodeVideoPacket(packet, current);
        } else if (AVPacket* copy = ff->av_packet_clone(packet)) {
            pendingVideo.push_back(copy);
        }
    } else if (packet->stream_index == audioStream && HasAudio()) {
        DecodeAudioPacket(packet, current);
    }
    ff->av_packet_unref(packet);
}

// A null source, passed by FinishStreams, makes the decoder give out the pictures it still holds.
void CHJKMoviePlayer::DecodeVideoPacket(AVPacket* source, uint32_t current)
{
    // A damaged packet is skipped; the decoder recovers at the next one it can use.
    if (ff->avcodec_send_packet(videoCodec, source) < 0 && source)
        return;
    while (ff->avcodec_receive_frame(videoCodec, decoded) >= 0) {
        DeliverVideoFrame(decoded, current);
        ff->av_frame_unref(decoded);
    }
}

void CHJKMoviePlayer::DeliverVideoFrame(AVFrame* frame, uint32_t current)
{
    int64_t time = StreamTime(frame->best_effort_timestamp, videoStream);
    // A picture without a usable time follows the previous one by one picture length.
    if (time < 0)
        time = lastVideoTime + frameDuration;
    lastVideoTime = time;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (current != generation)
            return;
        NoteStreamEnd(time + frameDuration);
    }
    // After a seek, the picture to show at the target is the last one starting at or before it.
    if (time <= seekTarget) {
        // For a target of 10000000 at 25 pictures per second, 9600000 is held, then replaced by
        // 10000000; the picture at 10400000 releases the held one and follows it into the queue.
        ff->av_frame_unref(heldFrame);
        ff->av_frame_ref(heldFrame, frame);
        heldTime = time;
        hasHeldFrame = true;
        return;
    }
    if (hasHeldFrame) {
        hasHeldFrame = false;
        ConvertAndQueue(heldFrame, heldTime, current);
        ff->av_frame_unref(heldFrame);
    }
    seekTarget = INT64_MIN;
    int64_t position;
    {
        std::lock_guard<std::mutex> guard(lock);
        position = PositionLocked();
    }
    // The picture's whole time has passed, so the costly conversion is skipped, but at most three
    // times in a row.
    if (time + frameDuration < position && lateSkips < kMaxLateSkips) {
        ++lateSkips;
        return;
    }
    lateSkips = 0;
    ConvertAndQueue(frame, time, current);
}

void CHJKMoviePlayer::ConvertAndQueue(AVFrame* frame, int64_t time, uint32_t current)
{
    int slot = -1;
    {
        std::unique_lock<std::mutex> guard(lock);
        // Waits for a free slot, and gives up without one when the movie closes or a seek makes
        // this picture useless.
        while (!quit && !seekRequested && current == generation) {
            ReclaimPassedFrames(PositionLocked());
            if (!freeFrames.empty()) {
                slot = freeFrames.back();
                freeFrames.pop_back();
                break;
            }
            WaitForChange(guard);
        }
    }
    if (slot < 0)
        return;
    // Reuses the scaler while size and format stay the same. The output keeps the opened size, so
    // a stream that changes its size still fits the slots.
    scaler = ff->sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                      width, height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    // The slot was taken off the free list, so it can be filled without the lock.
    CHJKMovieFrame& target = frames[slot];
    bool converted = false;
    if (scaler) {
        uint8_t* planes[4] = {target.pixels.data(), nullptr, nullptr, nullptr};
        int pitches[4] = {target.pitch, 0, 0, 0};
        converted = ff->sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, pitches) > 0;
    }
    std::lock_guard<std::mutex> guard(lock);
    // The slot must go back to the free list here, or it would be lost to the decoder.
    if (!converted || current != generation) {
        freeFrames.push_back(slot);
        return;
    }
    target.time = time;
    target.serial = nextSerial++;
    queuedFrames.push_back(slot);
    MarkPrimed();
}

void CHJKMoviePlayer::DecodeAudioPacket(AVPacket* source, uint32_t current)
{
    if (ff->avcodec_send_packet(audioCodec, source) < 0 && source)
        return;
    while (ff->avcodec_receive_frame(audioCodec, decoded) >= 0) {
        ResampleAudio(decoded, current);
        ff->av_frame_unref(decoded);
    }
}

bool CHJKMoviePlayer::PrepareResampler(const AVFrame* frame)
{
    // The resampler carries samples over from one call to the next, so it is rebuilt only when the
    // input format changes.
    if (resampler && frame->format == resamplerFormat && frame->sample_rate == resamplerRate &&
        frame->ch_layout.nb_channels == resamplerChannels)
        return true;
    ff->swr_free(&resampler);
    AVChannelLayout input = {};
    if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || ff->av_channel_layout_check(&frame->ch_layout) == 0)
        ff->av_channel_layout_default(&input, frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels : 1);
    else
        ff->av_channel_layout_copy(&input, &frame->ch_layout);
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    int ok = ff->swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, audioRate, &input,
                                     static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
    ff->av_channel_layout_uninit(&input);
    if (ok < 0 || ff->swr_init(resampler) < 0) {
        ff->swr_free(&resampler);
        return false;
    }
    resamplerFormat = frame->format;
    resamplerRate = frame->sample_rate;
    resamplerChannels = frame->ch_layout.nb_channels;
    return true;
}

void CHJKMoviePlayer::ResampleAudio(const AVFrame* frame, uint32_t current)
{
    if (frame->sample_rate <= 0 || !PrepareResampler(frame))
        return;
    // Only the first sound after an open or seek is placed by its timestamp; later sound is
    // counted on from there, so rounded timestamps cause no gaps.
    if (audioNextSample < 0) {
        int64_t time = StreamTime(frame->best_effort_timestamp, audioStream);
        audioNextSample = TicksToSamples(ff, std::max<int64_t>(time, 0), audioRate);
    }
    // This is an upper bound for the output; swr_convert returns the number really written.
    int capacity = ff->swr_get_out_samples(resampler, frame->nb_samples);
    if (capacity <= 0)
        return;
    convertBuffer.resize(static_cast<size_t>(capacity) * 2);
    uint8_t* output = reinterpret_cast<uint8_t*>(convertBuffer.data());
    int count = ff->swr_convert(resampler, &output, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                frame->nb_samples);
    if (count > 0)
        QueueAudio(convertBuffer.data(), count, current);
}

void CHJKMoviePlayer::FlushResampler(uint32_t current)
{
    if (!resampler)
        return;
    int capacity = ff->swr_get_out_samples(resampler, 0);
    if (capacity <= 0)
        return;
    convertBuffer.resize(static_cast<size_t>(capacity) * 2);
    uint8_t* output = reinterpret_cast<uint8_t*>(convertBuffer.data());
    // Null input asks for the samples the resampler still holds back.
    int count = ff->swr_convert(resampler, &output, capacity, nullptr, 0);
    if (count > 0)
        QueueAudio(convertBuffer.data(), count, current);
}

void CHJKMoviePlayer::QueueAudio(const float* samples, int count, uint32_t current)
{
    // With a skip limit of 44100, a start of 43900 and 1024 samples, the first 200 are cut and the
    // rest begins exactly at 44100.
    int64_t start = audioNextSample;
    audioNextSample += count;
    // Sound before a seek target is cut off.
    int64_t skip = std::min<int64_t>(std::max<int64_t>(audioSkipUntil - start, 0), count);
    std::lock_guard<std::mutex> guard(lock);
    if (current != generation)
        return;
    NoteStreamEnd(SamplesToTicks(ff, start + count, audioRate));
    size_t capacity = ring.size() / 2;
    for (int64_t i = skip; i < count; ++i) {
        if (ringCount == capacity) {
            // Nobody takes the sound: the oldest gives way.
            ringHead = (ringHead + 1) % capacity;
            --ringCount;
            ++ringStartSample;
        }
        // An empty ring has no valid start, so the first sample stored defines it; later ones
        // follow without a gap.
        if (ringCount == 0)
            ringStartSample = start + i;
        size_t at = (ringHead + ringCount) % capacity;
        ring[at * 2] = samples[i * 2];
        ring[at * 2 + 1] = samples[i * 2 + 1];
        ++ringCount;
    }
    // With video present the clock waits for the first picture instead, so sound does not start it
    // early.
    if (!HasVideo() && skip < count)
        MarkPrimed();
}

void CHJKMoviePlayer::FinishStreams(uint32_t current)
{
    if (HasVideo())
        DecodeVideoPacket(nullptr, current);
    // After a seek to or past the last picture no later one comes to release the held picture, so
    // it is queued here.
    if (hasHeldFrame) {
        hasHeldFrame = false;
        ConvertAndQueue(heldFrame, heldTime, current);
        ff->av_frame_unref(heldFrame);
    }
    if (HasAudio()) {
        DecodeAudioPacket(nullptr, current);
        FlushResampler(current);
    }
    std::lock_guard<std::mutex> guard(lock);
    if (current != generation)
        return;
    endOfFile = true;
    // Starts the clock even if nothing was delivered; otherwise it would stand still and HasEnded
    // might not become true.
    MarkPrimed();
}

// Runs on the decoder thread and resets all state that belongs to the old position. Position 0 is
// the file's own start time, which is added here and subtracted again in StreamTime.
void CHJKMoviePlayer::SeekStreams(int64_t target)
{
    int64_t timestamp = ff->av_rescale(target, AV_TIME_BASE, kTicksPerSecond);
    if (format->start_time != AV_NOPTS_VALUE)
        timestamp += format->start_time;
    // Lands at or before the target, since decoding has to begin at a key frame; what lies before
    // the target is then held back or cut.
    ff->av_seek_frame(format, -1, timestamp, AVSEEK_FLAG_BACKWARD);
    // Flushing also lets a decoder that was drained at the end of the file accept packets again.
    if (videoCodec)
        ff->avcodec_flush_buffers(videoCodec);
    if (audioCodec)
        ff->avcodec_flush_buffers(audioCodec);
    ff->swr_free(&resampler);
    ClearPendingPackets();
    ff->av_frame_unref(heldFrame);
    hasHeldFrame = false;
    seekTarget = target;
    audioSkipUntil = TicksToSamples(ff, target, audioRate);
    audioNextSample = -1;
    lastVideoTime = target - frameDuration;
    lateSkips = 0;
    readerAtEnd = false;
}

// Called with the lock held; the later of the picture and sound ends decides when the movie is
// over.
void CHJKMoviePlayer::NoteStreamEnd(int64_t end)
{
    streamEnd = std::max(streamEnd, end);
}

int64_t CHJKMoviePlayer::StreamTime(int64_t pts, int stream) const
{
    if (pts == AV_NOPTS_VALUE)
        return -1;
    // A pts of 90000 in a time base of 1/90000 is 10000000 ticks. Times before the start come out
    // negative, and callers treat them like a missing timestamp.
    int64_t time = ff->av_rescale_q(pts, format->streams[stream]->time_base, kTickBase);
    if (format->start_time != AV_NOPTS_VALUE)
        time -= ff->av_rescale_q(format->start_time, AV_TIME_BASE_Q, kTickBase);
    return time;
}

void CHJKMoviePlayer::ClearPendingPackets()
{
    // The list owns its packets, so each must be freed before the pointers are cleared.
    for (AVPacket*& pending : pendingVideo)
        ff->av_packet_free(&pending);
    pendingVideo.clear();
}

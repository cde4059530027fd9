// The Standard MIDI File player: parses the file and sends its events to the MIDI output on a timer.

#include "sound/CHJKWinMidi.h"

#include "app/HJKFile.h"
#include "sound/HJKDebugString.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <new>

namespace {

const uint32_t kDefaultTempo = 500000;  // 120 beats per minute
const int kMaxTracks = 33;
// A payload length below 128 fits in one variable-length byte, which is why ParseMeta may read the
// size as a single byte. A byte with the high bit set is at least 128 and is refused.
const int kMaxMetaLength = 128;
const int kMaxSysExLength = 128;
const uint8_t kControlChange = 0xB0;
const uint8_t kAllSoundOff = 120;
const uint8_t kAllNotesOff = 123;

uint32_t Be32(const uint8_t* p)
{
    // The first byte is widened to unsigned before the shift; as an int, a value of 0x80 or more
    // would be shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}
uint16_t Be16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

// Reads a track's events with every length checked against the end of the track.
class TrackParser {
public:
    TrackParser(const uint8_t* data, uint32_t length, HJKMidiSong* song) : data(data), length(length), song(song) {}

    // Turns delta times into absolute ticks, which MergeTracks needs to compare tracks with one
    // another. One malformed event makes the whole track, and with it the file, fail; a track of
    // length 0 succeeds with an empty list.
    bool Parse(std::vector<HJKMidiEvent>* events)
    {
        uint32_t tick = 0;
        while (position < length) {
            uint32_t delta;
            if (!ReadVariableLength(&delta) || position >= length)
                return false;
            tick += delta;
            HJKMidiEvent event = {};
            event.time = tick;
            if (!ParseEvent(&event))
                return false;
            events->push_back(event);
        }
        // The last event parsed (normally the end of track) is the track's end marker.
        if (!events->empty())
            events->back().kind = CHJKWinMidi::kEndOfList;
        return true;
    }

private:
    // Takes seven bits per byte, most significant first, while the high bit is set: 0x81 0x48
    // gives 1 * 128 + 72 = 200. A fourth byte that still has the high bit set fails.
    bool ReadVariableLength(uint32_t* value)
    {
        *value = 0;
        for (int i = 0; i < 4; ++i) {
            if (position >= length)
                return false;
            uint8_t byte = data[position++];
            *value = *value << 7 | (byte & 0x7F);
            if (!(byte & 0x80))
                return true;
        }
        return false;
    }

    // Position never passes length, so the subtraction cannot wrap, whereas position + bytes could
    // overflow for a large count.
    bool Has(uint32_t bytes) const { return bytes <= length - position; }

    // Returns an offset instead of a pointer because the pool may move as it grows. All tracks of
    // a song share the pool.
    uint32_t AddToPool(const uint8_t* bytes, uint32_t count, bool terminate)
    {
        uint32_t offset = static_cast<uint32_t>(song->pool.size());
        song->pool.insert(song->pool.end(), bytes, bytes + count);
        if (terminate)
            song->pool.push_back(0);
        return offset;
    }

    // Needs at least one unread byte, which Parse has checked. A byte below 0x80 in the status
    // place means that the previous channel status is repeated; position is then left on it so
    // that it is read as data.
    bool ParseEvent(HJKMidiEvent* event)
    {
        uint8_t status = data[position];
        if (status == 0xFF)
            return ParseMeta(event);
        if (status == 0xF0 || status == 0xF7)
            return ParseSysEx(event);
        if (status >= 0x80 && status <= 0xEF) {
            ++position;
            runningStatus = status;
        } else if (status < 0x80) {
            if (!runningStatus)
                return false;
            status = runningStatus;  // the byte is the first data byte
        } else {
            return false;  // 0xF1..0xF6, 0xF8..0xFE do not belong in a file
        }
        uint8_t kind = status & 0xF0;
        // Program change and channel pressure carry one data byte, the other channel messages two.
        uint32_t dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
        if (!Has(dataBytes))
            return false;
        uint32_t first = data[position];
        uint32_t second = dataBytes == 2 ? data[position + 1] : 0;
        position += dataBytes;
        event->kind = kind;
        event->channel = status & 0x0F;
        // The status goes in the low byte and the data bytes above it, ready for ShortMessage:
        // 0x90 0x3C 0x64 becomes 0x643C90.
        event->data = status | first << 8 | second << 16;
        return true;
    }

    bool ParseMeta(HJKMidiEvent* event)
    {
        ++position;
        if (!Has(2))
            return false;
        uint8_t type = data[position];
        uint8_t size = data[position + 1];
        position += 2;
        if (size >= kMaxMetaLength || !Has(size))
            return false;
        const uint8_t* bytes = data + position;
        event->kind = 0xFF;
        event->metaType = type;
        switch (type) {
        case 0x51:
            if (size > 3)
                return false;
            // The tempo is stored big-endian, in microseconds per quarter note: 07 A1 20 gives
            // 500000.
            for (uint32_t i = 0; i < size; ++i)
                event->data = event->data << 8 | bytes[i];
            break;
        case 0x58:
            event->data = (size > 0 ? bytes[0] : 0) | (size > 1 ? bytes[1] << 8 : 0);
            break;
        case 0x00:
        case 0x2F:
            break;
        default:
            // Other payloads go to the pool with a closing zero, and data holds their offset
            // there.
            event->data = AddToPool(bytes, size, true);
            break;
        }
        position += size;
        return true;
    }

    bool ParseSysEx(HJKMidiEvent* event)
    {
        uint8_t status = data[position++];
        uint32_t size;
        if (!ReadVariableLength(&size) || size >= kMaxSysExLength || !Has(size))
            return false;
        event->kind = status;
        // The length leaves out the status byte, which is stored in front of the data; readers of
        // the pool therefore use length + 1. The limit of 127 keeps both within a byte.
        event->length = static_cast<uint8_t>(size);
        event->data = AddToPool(&status, 1, false);
        AddToPool(data + position, size, false);
        // The last stored byte is overwritten, not followed by another, so the block stays length
        // + 1 bytes long.
        song->pool.back() = 0xF7;
        position += size;
        return true;
    }

    const uint8_t* data;
    uint32_t length;
    HJKMidiSong* song;
    uint32_t position = 0;
    uint8_t runningStatus = 0;
};

// Merges the tracks by time; on equal times the lower-numbered track goes first.
void MergeTracks(std::vector<std::vector<HJKMidiEvent>>& tracks, std::vector<HJKMidiEvent>* merged)
{
    std::vector<size_t> heads(tracks.size(), 0);
    HJKMidiEvent end = {};
    end.kind = CHJKWinMidi::kEndOfList;
    for (;;) {
        int earliest = -1;
        for (size_t t = 0; t < tracks.size(); ++t) {
            // A track's end marker is never merged, as the other tracks may still have events to
            // come. One common marker is added at the end.
            if (heads[t] >= tracks[t].size() || tracks[t][heads[t]].kind == CHJKWinMidi::kEndOfList)
                continue;
            if (earliest < 0 || tracks[t][heads[t]].time < tracks[earliest][heads[earliest]].time)
                earliest = static_cast<int>(t);
        }
        if (earliest < 0)
            break;
        merged->push_back(tracks[earliest][heads[earliest]++]);
    }
    for (const std::vector<HJKMidiEvent>& track : tracks) {
        if (!track.empty())
            end.time = std::max(end.time, track.back().time);
    }
    // The list ends with this marker even when there are no tracks; TimerTick relies on it to stay
    // inside the vector.
    merged->push_back(end);
}

// Ticks to milliseconds, following the tempo changes in the list.
void ConvertTimes(HJKMidiSong* song)
{
    song->tempo.Set(kDefaultTempo);
    double sum = 0.0;
    uint32_t previousTick = 0;
    for (HJKMidiEvent& event : song->events) {
        // The sum stays a double and is truncated only when stored, so rounding errors do not pile
        // up over a long song. The list must be in tick order.
        sum += song->tempo.msPerTick * (event.time - previousTick);
        previousTick = event.time;
        event.time = static_cast<uint32_t>(std::min(sum, static_cast<double>(UINT32_MAX)));
        // A tempo change counts only for the ticks after it. With division 250 a tick lasts 2 ms
        // at first, so tick 300 falls at 600 ms; if the tempo becomes 1000000 there, a tick lasts
        // 4 ms and tick 400 falls at 1000 ms.
        if (event.kind == 0xFF && event.metaType == 0x51)
            song->tempo.Set(event.data);
    }
}

}  // namespace

// The division must already be set and not be zero.
void HJKMidiTempo::Set(uint32_t microsecondsPerQuarter)
{
    tempo = microsecondsPerQuarter;
    beatsPerMinute = 60000000.0 / tempo;
    msPerTick = (60000.0 / beatsPerMinute) / division;
    beatsPerTick = beatsPerMinute / division;
}

// Expects a fresh song, since events and pool are appended to without being cleared. After a
// failure the song may be half filled and should be discarded, as Load does.
bool HJKParseMidiFile(const uint8_t* image, size_t size, HJKMidiSong* song)
{
    if (!image || size < 14 || Be32(image + 4) != 6)
        return false;
    song->tempo = {};
    song->tempo.format = static_cast<uint8_t>(Be16(image + 8));
    song->tempo.trackCount = static_cast<uint8_t>(Be16(image + 10));
    song->tempo.division = Be16(image + 12);
    // Division 0 would make every time infinite.
    if (song->tempo.format > 1 || song->tempo.trackCount > kMaxTracks || song->tempo.division == 0)
        return false;

    int trackCount = song->tempo.format == 0 ? 1 : song->tempo.trackCount;
    std::vector<std::vector<HJKMidiEvent>> tracks(trackCount);
    size_t offset = 14;
    for (int t = 0; t < trackCount; ++t) {
        // Offset never exceeds size, so these subtractions cannot wrap even when a track claims a
        // huge length.
        if (size - offset < 8)
            return false;
        uint32_t length = Be32(image + offset + 4);
        offset += 8;
        if (length > size - offset)
            return false;
        TrackParser parser(image + offset, length, song);
        if (!parser.Parse(&tracks[t]))
            return false;
        offset += length;
    }
    // Merging comes first because a tempo change in one track applies to the events of all tracks.
    MergeTracks(tracks, &song->events);
    ConvertTimes(song);
    return true;
}

// The output is borrowed and must outlive the player, whose destructor may still send to it
// through Stop.
CHJKWinMidi::CHJKWinMidi(IHJKMidiOutput* output, IHJKClock* clock)
    : output(output), clock(clock ? clock : CHJKSystemClock::Instance())
{
}

CHJKWinMidi::~CHJKWinMidi()
{
    Stop();
    for (int i = 0; i < kSongCount; ++i)
        FreeSong(i);
}

bool CHJKWinMidi::Open()
{
    if (!output || !output->Open()) {
        HJKDebugString("midiOutOpen()に失敗しました\n");
        return false;
    }
    return true;
}

void CHJKWinMidi::FreeSong(int index)
{
    delete songs[index];
    songs[index] = nullptr;
}

bool CHJKWinMidi::Load(int index, const char* file)
{
    if (!output || (!output->IsOpen() && !Open()))
        return false;
    if (index < 0 || index >= kSongCount || !file)
        return false;
    // The timer must never read a list that is being replaced.
    if (index == current && started)
        Stop();
    // The old song goes before the new file is read, so a failed load leaves the slot empty.
    FreeSong(index);

    char directory[4096] = "";
    if (!getcwd(directory, sizeof directory))
        directory[0] = '\0';
    std::vector<uint8_t> image;
    bool read = false;
    if (FILE* stream = HJKOpenFile(file, "rb")) {
        uint8_t chunk[65536];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, stream)) > 0 && image.size() < UINT32_MAX)
            image.insert(image.end(), chunk, chunk + got);
        read = !ferror(stream) && image.size() < UINT32_MAX;
        fclose(stream);
    }
    if (!read) {
        HJKDebugString("MIDIファイル[%s\\%s]の読み込みに失敗しました\n", directory, file);
        return false;
    }
    HJKMidiSong* song = new (std::nothrow) HJKMidiSong;
    if (!song || !HJKParseMidiFile(image.data(), image.size(), song)) {
        delete song;
        HJKDebugString("MIDIファイル[%s\\%s]の変換に失敗しました\n", directory, file);
        return false;
    }
    songs[index] = song;
    return true;
}

void CHJKWinMidi::ReportSysEx(const HJKMidiSong& song)
{
    for (const HJKMidiEvent& event : song.events) {
        if (event.kind != 0xF0 && event.kind != 0xF7)
            continue;
        char line[64] = "MIDI:SysEx:";
        size_t used = sizeof "MIDI:SysEx:" - 1;
        // At most nine bytes are shown, three characters each: 11 + 27 characters fit well within
        // the line.
        uint32_t shown = std::min<uint32_t>(event.length + 1u, 9u);
        for (uint32_t i = 0; i < shown; ++i)
            used += snprintf(line + used, sizeof line - used, "%02x,", song.pool[event.data + i]);
        line[used - 1] = '\n';
        HJKDebugString("%s", line);
    }
}

bool CHJKWinMidi::Play(int index, bool loopSong)
{
    // Stop joins the previous timer thread; assigning a new thread to one that is still joinable
    // would end the program. The old song stops even if the new index turns out to be invalid.
    Stop();
    if (index < 0 || index >= kSongCount || !songs[index])
        return false;
    period = std::clamp<uint16_t>(requestedPeriod, 1, 1000);
    ReportSysEx(*songs[index]);
    {
        std::lock_guard<std::mutex> guard(lock);
        startTime = clock->Now();
        lastTick = startTime;
        next = 0;
        started = playing = true;
        current = index;
        loop = loopSong;
    }
    // Set before the thread starts, or TimerLoop could see false and return at once.
    timerRunning = true;
    timer = std::thread(&CHJKWinMidi::TimerLoop, this);
    return true;
}

void CHJKWinMidi::TimerLoop()
{
    using Clock = std::chrono::steady_clock;
    const auto step = std::chrono::milliseconds(period);
    auto due = Clock::now() + step;
    while (timerRunning) {
        // Sleeping until a fixed due time, not for a duration, keeps the time spent in TimerTick
        // from slowing the beat.
        std::this_thread::sleep_until(due);
        TimerTick();
        due += step;
        // After a stall, tick on from now instead of catching up in a burst.
        if (Clock::now() > due + 20 * step)
            due = Clock::now() + step;
    }
}

void CHJKWinMidi::TimerTick()
{
    std::lock_guard<std::mutex> guard(lock);
    if (!started || current < 0 || !songs[current])
        return;
    const std::vector<HJKMidiEvent>& events = songs[current]->events;
    uint32_t now = clock->Now();
    if (events[next].kind == kEndOfList) {
        if (loop) {
            startTime = now;
            next = 0;
        } else {
            // The song stays started and the thread keeps ticking until Stop.
            playing = false;
        }
    } else if (playing) {
        // Sends everything that is due in one tick, in list order. The comparison is strict: with
        // ticks every 10 ms, an event at 10 ms goes out at 20 ms.
        while (events[next].kind != kEndOfList && events[next].time < now - startTime) {
            const HJKMidiEvent& event = events[next];
            if (event.kind == 0xF0 || event.kind == 0xF7)
                output->LongMessage(&songs[current]->pool[event.data], event.length + 1u);
            else if (event.kind >= 0x80 && event.kind <= 0xE0 && event.data != 0)
                output->ShortMessage(event.data);
            // Meta events need nothing: tempo changes are already in the event times.
            ++next;
        }
        lastTick = now;
    } else if (lastTick < now) {
        // Paused: the song's time stands still.
        startTime += now - lastTick;
        // If the last tick was at 3000 with startTime 1000, a paused tick at 3010 moves startTime
        // to 1010, and the elapsed time stays 2000.
        lastTick = now;
    }
}

// Needs a non-null output, and callers hold the lock so that no timer event slips in between. The
// controller value is 0: channel 0 gets 0x78B0, then 0x7BB0.
void CHJKWinMidi::SendSoundOff()
{
    for (uint32_t channel = 0; channel < 16; ++channel) {
        output->ShortMessage((kControlChange | channel) | kAllSoundOff << 8);
        output->ShortMessage((kControlChange | channel) | kAllNotesOff << 8);
    }
}

bool CHJKWinMidi::Pause()
{
    // Holding the lock over both steps keeps the timer from starting a note after the silence but
    // before playing is cleared.
    std::lock_guard<std::mutex> guard(lock);
    if (output)
        SendSoundOff();
    playing = false;
    return true;
}

bool CHJKWinMidi::Resume()
{
    std::lock_guard<std::mutex> guard(lock);
    if (!started || playing)
        return false;
    // No time is corrected here, as the paused ticks have already moved startTime along. Notes cut
    // off by Pause are not struck again.
    playing = true;
    return true;
}

bool CHJKWinMidi::Stop()
{
    if (!started)
        return false;
    // The timer is gone before anything it reads changes.
    timerRunning = false;
    // The join must come before the lock is taken: TimerTick needs the same lock, and waiting for
    // it while holding the lock would deadlock.
    if (timer.joinable())
        timer.join();
    std::lock_guard<std::mutex> guard(lock);
    // Output needs no null check: started is set only for a loaded song, and Load refuses to work
    // without an output.
    SendSoundOff();
    output->Reset();
    playing = started = false;
    return true;
}

uint32_t CHJKWinMidi::GetPosition()
{
    std::lock_guard<std::mutex> guard(lock);
    // While paused, the value can run ahead by about one timer period until the next tick moves
    // startTime. In a looping song it starts again from 0 with each pass.
    return clock->Now() - startTime;
}

bool CHJKWinMidi::Release(int index)
{
    if (index < 0 || index >= kSongCount)
        return false;
    // Only the current song is read by the timer, so any other can be freed while music plays.
    if (index == current && started)
        Stop();
    FreeSong(index);
    return true;
}

bool CHJKWinMidi::Close()
{
    // The timer must be gone before the output is closed and the songs are freed. The songs go
    // even if closing fails, and a later Load opens the output again.
    Stop();
    bool closed = true;
    if (output && output->IsOpen()) {
        if (!output->Reset()) {
            HJKDebugString("midiOutReset()に失敗しました\n");
            closed = false;
        } else if (!output->Close()) {
            HJKDebugString("midiOutClose()に失敗しました\n");
            closed = false;
        }
    }
    for (int i = 0; i < kSongCount; ++i)
        FreeSong(i);
    return closed;
}

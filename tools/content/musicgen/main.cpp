// musicgen: renders a song source with the General MIDI SoundFont and encodes it as a looping
// 44.1 kHz stereo Ogg Vorbis file.
//
//   musicgen <song.txt> <soundfont.sf2> <out.ogg>
//
// The song is played twice in a row and one loop's length of the second pass is kept: its start
// already carries the reverb and release tails of the end of the first pass, so when the game loops
// the file, the last sample leads into the first as smoothly as any two neighbouring samples.
#include "ContentText.h"
#include "Song.h"

#include <fluidsynth.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const int kSampleRate = 44100;

struct Event {
    long long sample;
    bool on;
    int channel, key, velocity;
};

std::vector<Event> ScheduleTwoPasses(const Song& song)
{
    const long long perStep = SamplesPerStep(song);
    const long long loop = static_cast<long long>(song.totalSteps) * perStep;
    std::vector<Event> events;
    for (int pass = 0; pass < 2; ++pass)
        for (const SongNote& note : song.notes) {
            long long on = pass * loop + note.start * perStep;
            // Notes release a little before their full length so repeated notes re-attack clearly.
            long long held = std::max<long long>(perStep / 2, note.length * perStep - perStep / 4);
            events.push_back({on, true, note.channel, note.key, note.velocity});
            events.push_back({on + held, false, note.channel, note.key, 0});
        }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.sample != b.sample)
            return a.sample < b.sample;
        return !a.on && b.on;  // releases first, so a repeated key starts fresh
    });
    return events;
}

// A small time-invariant room (parallel damped combs into allpasses, the classic arrangement), so
// that the same notes always ring the same way and both passes of the song stay identical.
class Room {
public:
    explicit Room(int spread)
    {
        static const int combs[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
        static const int allpasses[4] = {556, 441, 341, 225};
        for (int d : combs)
            comb.push_back(Line(d + spread));
        for (int d : allpasses)
            allpass.push_back(Line(d + spread));
    }
    float Process(float in)
    {
        float sum = 0.0f;
        for (Line& c : comb) {
            float out = c.buffer[c.pos];
            c.store = out * 0.8f + c.store * 0.2f;  // damping
            c.buffer[c.pos] = in * 0.015f + c.store * 0.84f;
            c.pos = (c.pos + 1) % c.buffer.size();
            sum += out;
        }
        for (Line& a : allpass) {
            float delayed = a.buffer[a.pos];
            a.buffer[a.pos] = sum + delayed * 0.5f;
            a.pos = (a.pos + 1) % a.buffer.size();
            sum = delayed - sum;
        }
        return sum;
    }

private:
    struct Line {
        explicit Line(int length) : buffer(length, 0.0f) {}
        std::vector<float> buffer;
        size_t pos = 0;
        float store = 0.0f;
    };
    std::vector<Line> comb, allpass;
};

void AddRoom(double amount, std::vector<float>* left, std::vector<float>* right)
{
    Room roomL(0), roomR(23);
    for (size_t i = 0; i < left->size(); ++i) {
        float in = ((*left)[i] + (*right)[i]) * 0.5f;
        (*left)[i] += static_cast<float>(amount * 3.0) * roomL.Process(in);
        (*right)[i] += static_cast<float>(amount * 3.0) * roomR.Process(in);
    }
}

bool Render(const Song& song, const char* soundFont, std::vector<float>* left, std::vector<float>* right)
{
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", kSampleRate);
    fluid_settings_setnum(settings, "synth.gain", 0.5);
    fluid_settings_setint(settings, "synth.polyphony", 256);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    // The synthesizer's own reverb and chorus run free-running modulation, so two passes of the song
    // would differ and the loop would not join; the room is added afterwards by AddRoom instead.
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    fluid_synth_t* synth = new_fluid_synth(settings);
    bool ok = synth && fluid_synth_sfload(synth, soundFont, 1) != FLUID_FAILED;
    if (!ok) {
        std::fprintf(stderr, "musicgen: cannot load the SoundFont %s\n", soundFont);
    } else {
        for (const SongTrack& t : song.tracks) {
            if (t.channel != 9)
                fluid_synth_program_change(synth, t.channel, t.program);
            fluid_synth_cc(synth, t.channel, 7, t.volume);
            fluid_synth_cc(synth, t.channel, 10, t.pan);
        }
        const long long loop = static_cast<long long>(song.totalSteps) * SamplesPerStep(song);
        std::vector<Event> events = ScheduleTwoPasses(song);
        std::vector<float> bufL(2 * loop), bufR(2 * loop);
        long long now = 0;
        size_t next = 0;
        while (now < 2 * loop) {
            while (next < events.size() && events[next].sample <= now) {
                const Event& e = events[next++];
                if (e.on)
                    fluid_synth_noteon(synth, e.channel, e.key, e.velocity);
                else
                    fluid_synth_noteoff(synth, e.channel, e.key);
            }
            long long until = next < events.size() ? std::min(events[next].sample, 2 * loop) : 2 * loop;
            until = std::min(until, now + 4096);
            int count = static_cast<int>(until - now);
            fluid_synth_write_float(synth, count, bufL.data(), static_cast<int>(now), 1, bufR.data(),
                                    static_cast<int>(now), 1);
            now = until;
        }
        AddRoom(song.room, &bufL, &bufR);
        // The kept loop starts a little before the second pass's downbeat, so that the loop point
        // lies in the smooth tail of the previous bar rather than on the attack of its first notes.
        const long long lead = SamplesPerStep(song) / 8;
        left->assign(bufL.begin() + loop - lead, bufL.begin() + 2 * loop - lead);
        right->assign(bufR.begin() + loop - lead, bufR.begin() + 2 * loop - lead);
    }
    if (synth)
        delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    return ok;
}

void Normalise(double peak, std::vector<float>* left, std::vector<float>* right)
{
    float loudest = 1e-6f;
    for (size_t i = 0; i < left->size(); ++i)
        loudest = std::max(loudest, std::max(std::fabs((*left)[i]), std::fabs((*right)[i])));
    float scale = static_cast<float>(peak) / loudest;
    for (size_t i = 0; i < left->size(); ++i) {
        (*left)[i] *= scale;
        (*right)[i] *= scale;
    }
}

void AppendPage(const ogg_page& page, std::vector<uint8_t>* out)
{
    out->insert(out->end(), page.header, page.header + page.header_len);
    out->insert(out->end(), page.body, page.body + page.body_len);
}

bool EncodeVorbis(const Song& song, const std::vector<float>& left, const std::vector<float>& right,
                  std::vector<uint8_t>* out)
{
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 2, kSampleRate, static_cast<float>(song.quality)) != 0) {
        vorbis_info_clear(&info);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", song.title.c_str());
    vorbis_comment_add_tag(&comment, "ARTIST", "Veltorix team");
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, song.serial);
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    while (ogg_stream_flush(&stream, &page))
        AppendPage(page, out);

    // The encoder is given the loop followed by its own beginning, and the stream is cut at the loop
    // length by the last packet's granule position: the coder then sees the music go on past the
    // end instead of stopping dead, and the decoded end meets the start without a step.
    const size_t length = left.size();
    const size_t overhang = std::min<size_t>(length, 8192);
    const size_t chunk = 4096;
    bool ended = false;
    for (size_t pos = 0; !ended; pos += chunk) {
        size_t total = length + overhang;
        size_t count = pos < total ? std::min(chunk, total - pos) : 0;
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (size_t i = 0; i < count; ++i) {
                size_t at = (pos + i) % length;
                buffer[0][i] = left[at];
                buffer[1][i] = right[at];
            }
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));  // 0 marks the end of the stream
        while (!ended && vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (!ended && vorbis_bitrate_flushpacket(&dsp, &packet)) {
                if (packet.granulepos >= static_cast<ogg_int64_t>(length)) {
                    packet.granulepos = static_cast<ogg_int64_t>(length);
                    packet.e_o_s = 1;
                    ended = true;
                }
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page))
                    AppendPage(page, out);
            }
        }
        if (count == 0)
            ended = true;
    }
    while (ogg_stream_flush(&stream, &page))
        AppendPage(page, out);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: musicgen <song.txt> <soundfont.sf2> <out.ogg>\n");
        return 2;
    }
    Song song;
    if (!LoadSong(argv[1], &song))
        return 1;
    std::vector<float> left, right;
    if (!Render(song, argv[2], &left, &right))
        return 1;
    Normalise(song.peak, &left, &right);
    std::vector<uint8_t> ogg;
    if (!EncodeVorbis(song, left, right, &ogg)) {
        std::fprintf(stderr, "musicgen: the Vorbis encoder refused the settings\n");
        return 1;
    }
    return WriteContentFile(argv[3], ogg) ? 0 : 1;
}

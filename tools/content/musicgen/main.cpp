// musicgen: renders a song source with the General MIDI SoundFont and encodes it as a looping
// 44.1 kHz stereo Ogg Vorbis file.
//
//   musicgen <song.txt> <soundfont.sf2> <out.ogg>
//
// The song is played twice in a row and the second pass is kept: its start already carries the
// reverb and release tails of the end of the first pass, so when the game loops the file, the last
// sample leads into the first as smoothly as any two neighbouring samples.
#include <fluidsynth.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ContentText.h"
#include "Song.h"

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
        if (a.sample != b.sample) return a.sample < b.sample;
        return !a.on && b.on;  // releases first, so a repeated key starts fresh
    });
    return events;
}

bool Render(const Song& song, const char* soundFont, std::vector<float>* left, std::vector<float>* right)
{
    fluid_settings_t* settings = new_fluid_settings();
    fluid_settings_setnum(settings, "synth.sample-rate", kSampleRate);
    fluid_settings_setnum(settings, "synth.gain", 0.5);
    fluid_settings_setint(settings, "synth.polyphony", 256);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_synth_t* synth = new_fluid_synth(settings);
    bool ok = synth && fluid_synth_sfload(synth, soundFont, 1) != FLUID_FAILED;
    if (!ok) {
        std::fprintf(stderr, "musicgen: cannot load the SoundFont %s\n", soundFont);
    } else {
        for (const SongTrack& t : song.tracks) {
            if (t.channel != 9) fluid_synth_program_change(synth, t.channel, t.program);
            fluid_synth_cc(synth, t.channel, 7, t.volume);
            fluid_synth_cc(synth, t.channel, 10, t.pan);
            fluid_synth_cc(synth, t.channel, 91, t.reverb);
            fluid_synth_cc(synth, t.channel, 93, 0);
        }
        const long long loop = static_cast<long long>(song.totalSteps) * SamplesPerStep(song);
        std::vector<Event> events = ScheduleTwoPasses(song);
        std::vector<float> bufL(2 * loop), bufR(2 * loop);
        long long now = 0;
        size_t next = 0;
        while (now < 2 * loop) {
            while (next < events.size() && events[next].sample <= now) {
                const Event& e = events[next++];
                if (e.on) fluid_synth_noteon(synth, e.channel, e.key, e.velocity);
                else fluid_synth_noteoff(synth, e.channel, e.key);
            }
            long long until = next < events.size() ? std::min(events[next].sample, 2 * loop) : 2 * loop;
            until = std::min(until, now + 4096);
            int count = static_cast<int>(until - now);
            fluid_synth_write_float(synth, count, bufL.data(), static_cast<int>(now), 1, bufR.data(),
                                    static_cast<int>(now), 1);
            now = until;
        }
        left->assign(bufL.begin() + loop, bufL.end());
        right->assign(bufR.begin() + loop, bufR.end());
    }
    if (synth) delete_fluid_synth(synth);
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
    while (ogg_stream_flush(&stream, &page)) AppendPage(page, out);

    const size_t chunk = 4096;
    for (size_t pos = 0;; pos += chunk) {
        size_t count = pos < left.size() ? std::min(chunk, left.size() - pos) : 0;
        if (count > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            std::copy(left.begin() + pos, left.begin() + pos + count, buffer[0]);
            std::copy(right.begin() + pos, right.begin() + pos + count, buffer[1]);
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));  // 0 marks the end of the stream
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) AppendPage(page, out);
            }
        }
        if (count == 0) break;
    }
    while (ogg_stream_flush(&stream, &page)) AppendPage(page, out);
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
    if (!LoadSong(argv[1], &song)) return 1;
    std::vector<float> left, right;
    if (!Render(song, argv[2], &left, &right)) return 1;
    Normalise(song.peak, &left, &right);
    std::vector<uint8_t> ogg;
    if (!EncodeVorbis(song, left, right, &ogg)) {
        std::fprintf(stderr, "musicgen: the Vorbis encoder refused the settings\n");
        return 1;
    }
    return WriteContentFile(argv[3], ogg) ? 0 : 1;
}

/*
 * Builds the sound tests' input files and turns sound back into 16-bit samples for comparison.
 * Wave images grow in memory chunk by chunk through the little-endian Put helpers and reach the
 * disk through WriteBytes, while Ogg files are encoded with libvorbis and written page by page.
 * DecodeAll goes the other way, pulling a file through one of the module's own readers, and
 * ToPcm16 does so for single mixer output values. Multichannel samples are interleaved throughout,
 * and the writers report failure by returning false.
 */
#include "SoundFixtures.h"

#include "sound/CHJKWinSoundAudioClassFactory.h"
#include "sound/CTIAudioFile.h"
#include "sound/CTOggFile.h"
#include "sound/CTWaveFile.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Low byte first whatever the host's byte order; bits above the lowest 16 are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(value & 0xFF);
    out.push_back((value >> 8) & 0xFF);
}

// Low half first, so 0x12345678 is stored as 78 56 34 12.
void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Copies exactly four characters without the terminator, so a shorter name needs its spaces, as in
// "fmt ".
void PutId(std::vector<uint8_t>& out, const char* id)
{
    out.insert(out.end(), id, id + 4);
}

}  // namespace

std::vector<uint8_t> MakeWave(const HJKWaveFormat& format, const std::vector<uint8_t>& extra,
                              const std::vector<uint8_t>& data, bool withList)
{
    std::vector<uint8_t> body;
    PutId(body, "WAVE");
    PutId(body, "fmt ");
    bool pcm = format.formatTag == HJK_WAVE_FORMAT_PCM;
    // The 18 counts the 16 common bytes and the two-byte extra size written below, which PCM
    // leaves out; two extra bytes give a chunk size of 20.
    Put32(body, pcm ? 16 : 18 + static_cast<uint32_t>(extra.size()));
    Put16(body, format.formatTag);
    Put16(body, format.channels);
    Put32(body, format.samplesPerSec);
    Put32(body, format.avgBytesPerSec);
    Put16(body, format.blockAlign);
    Put16(body, format.bitsPerSample);
    if (!pcm) {
        Put16(body, static_cast<uint32_t>(extra.size()));
        body.insert(body.end(), extra.begin(), extra.end());
    }
    if (withList) {
        PutId(body, "LIST");
        // 4 for INFO, 8 for the INAM header and 1 byte of text make 13; the closing zero is the
        // pad and is not counted.
        Put32(body, 13);
        PutId(body, "INFO");
        body.insert(body.end(), {'I', 'N', 'A', 'M', 1, 0, 0, 0, 'x', 0});  // odd size: one pad byte follows
    }
    PutId(body, "data");
    Put32(body, static_cast<uint32_t>(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    std::vector<uint8_t> file;
    PutId(file, "RIFF");
    // Counts everything after this field, "WAVE" included: PCM with 4 data bytes and no LIST gives
    // 4 + 24 + 12 = 40, in a file of 48 bytes.
    Put32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples)
{
    std::vector<uint8_t> bytes;
    for (int16_t s : samples)
        Put16(bytes, static_cast<uint16_t>(s));
    return bytes;
}

std::vector<int16_t> NoiseSamples(size_t count, uint32_t seed)
{
    std::vector<int16_t> samples(count);
    uint32_t state = seed;
    for (int16_t& s : samples) {
        // The state wraps modulo 2^32, so a seed gives the same samples on every run. The upper
        // half is taken because the low bits of such a generator repeat after short periods. Seed
        // 0 gives 15470 first.
        state = state * 1664525u + 1013904223u;
        s = static_cast<int16_t>(state >> 16);
    }
    return samples;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; its result counts
    // because buffered bytes may only reach the disk there.
    return fclose(file) == 0 && ok;
}

bool WritePcm16Wave(const std::string& path, uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples)
{
    return WriteBytes(path, MakeWave(HJKPcm16Format(channels, rate), {}, Pcm16Bytes(samples)));
}

bool WriteOgg(const std::string& path, uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, channels, static_cast<long>(rate), 0.4f) != 0) {
        fclose(file);
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing, unlike pageout, empties the stream even when a page is not full, so the audio
    // packets start on a fresh page as Vorbis requires.
    while (ogg_stream_flush(&stream, &page)) {
        fwrite(page.header, 1, page.header_len, file);
        fwrite(page.body, 1, page.body_len, file);
    }
    // Counts whole frames, so channels must not be zero and an incomplete last frame is dropped: 5
    // samples in stereo make 2 frames.
    size_t frames = samples.size() / channels;
    size_t done = 0;
    bool ended = false;
    while (!ended) {
        size_t count = std::min<size_t>(4096, frames - done);
        if (count) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
            for (size_t i = 0; i < count; ++i)
                for (uint16_t c = 0; c < channels; ++c)
                    buffer[c][i] = samples[(done + i) * channels + c] / 32768.0f;
        }
        // A count of 0 tells the encoder that the input has ended. It comes in the pass after the
        // last samples, and the encoder then marks its final packet, which ends the loop through
        // ogg_page_eos.
        vorbis_analysis_wrote(&dsp, static_cast<int>(count));
        done += count;
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page)) {
                    fwrite(page.header, 1, page.header_len, file);
                    fwrite(page.body, 1, page.body_len, file);
                    if (ogg_page_eos(&page))
                        ended = true;
                }
            }
        }
        // Writes out what is left if no page carried the end mark, and makes sure the loop stops.
        if (count == 0 && !ended) {
            while (ogg_stream_flush(&stream, &page)) {
                fwrite(page.header, 1, page.header_len, file);
                fwrite(page.body, 1, page.body_len, file);
            }
            ended = true;
        }
    }
    // The info goes last because the encoder state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return fclose(file) == 0;
}

std::vector<int16_t> DecodeAll(const char* extension, const std::string& path)
{
    std::unique_ptr<CTIAudioFile> reader(strcmp(extension, "ogg") == 0 ? static_cast<CTIAudioFile*>(new CTOggFile)
                                                                       : static_cast<CTIAudioFile*>(new CTWaveFile));
    std::vector<int16_t> samples;
    if (!reader->Open(path.c_str()))
        return samples;
    std::vector<uint8_t> chunk(65536);
    // Only the first read asks for the start; the later ones continue from where the reader
    // stands. The size goes in as room in the chunk and comes back as bytes delivered, and zero
    // ends the loop.
    for (int position = CTIAudioFile::kFromStart;; position = CTIAudioFile::kContinue) {
        uint32_t size = static_cast<uint32_t>(chunk.size());
        reader->Read(position, chunk.data(), &size);
        if (size == 0)
            break;
        for (uint32_t i = 0; i + 1 < size; i += 2)
            samples.push_back(static_cast<int16_t>(chunk[i] | chunk[i + 1] << 8));
    }
    reader->Close();
    return samples;
}

// Clamps before rounding so that the cast fits: 1.0 scales to 32768 and becomes 32767, while 20000
// / 32768 comes back as exactly 20000.
int16_t ToPcm16(float value)
{
    return static_cast<int16_t>(std::lround(std::max(-32768.0f, std::min(32767.0f, value * 32768.0f))));
}

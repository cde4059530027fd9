// The converting WAVE reader: PCM, float, A-law, mu-law and ADPCM files delivered as PCM.

#include "sound/CTRiffFile.h"

#include "sound/CTWaveFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Delivers WAVE data as PCM, decoding whatever is not PCM already to 16 bits. Open lets riff parse
// the file, then picks the output format and block geometry that the size conversions and decoders
// depend on. Read seeks, turns the wanted output size into whole source blocks, loads them into a
// scratch buffer and hands them to Convert. PCM skips the scratch buffer and goes straight to the
// caller. Each ADPCM block carries its own starting state, so decoding can begin at any block
// boundary.
const int kImaIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
const int kImaStepTable[89] = {7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
                               25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
                               88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
                               307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
                               1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
                               3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
                               12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Step factors in 1/256 units, indexed by the raw nibble: 230 shrinks the step to about 0.9 of
// itself, 768 triples it.
const int kMsAdaptTable[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
// 768 is the largest factor in the table above, so a step up to this bound can be multiplied by
// any of them within an int.
const int kMaxMsDelta = INT_MAX / 768;

int16_t Clamp16(int value)
{
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

int16_t Le16s(const uint8_t* p)
{
    return static_cast<int16_t>(p[0] | p[1] << 8);
}

// The XOR undoes the inversion of alternate bits; after it a set top bit means positive. 0xD5
// becomes 0x80 and gives 8, while 0xAA becomes 0xFF and gives (240 + 264) << 6 = 32256.
int16_t ALawToLinear(uint8_t value)
{
    value ^= 0x55;
    int exponent = (value >> 4) & 7;
    int mantissa = value & 0x0F;
    int magnitude = exponent ? ((mantissa << 4) + 0x108) << (exponent - 1) : (mantissa << 4) + 8;
    return static_cast<int16_t>((value & 0x80) ? magnitude : -magnitude);
}

// All bits are stored inverted, and the bias 0x84 added before the shift is taken off again after
// it. 0xFF gives 0; 0x00 gives -((120 + 132) << 7) + 132 = -32124.
int16_t MuLawToLinear(uint8_t value)
{
    value = static_cast<uint8_t>(~value);
    int exponent = (value >> 4) & 7;
    int magnitude = ((((value & 0x0F) << 3) + 0x84) << exponent) - 0x84;
    return static_cast<int16_t>((value & 0x80) ? -magnitude : magnitude);
}

// Running state of one IMA channel. The index must stay within 0 to 88, since Decode uses it on
// the step table unchecked.
struct ImaChannel {
    int predictor;
    int index;

    int16_t Decode(int nibble)
    {
        int step = kImaStepTable[index];
        // Sums the step's fractions by shifts, each truncated separately, so folding them into one
        // multiplication would change the output. With step 7 and nibble 7 the difference is 0 + 1
        // + 3 + 7 = 11.
        int difference = step >> 3;
        if (nibble & 1)
            difference += step >> 2;
        if (nibble & 2)
            difference += step >> 1;
        if (nibble & 4)
            difference += step;
        predictor = Clamp16((nibble & 8) ? predictor - difference : predictor + difference);
        // Adapts only after the sample is made: the new index selects the step for the next
        // nibble.
        index = std::clamp(index + kImaIndexTable[nibble], 0, 88);
        return static_cast<int16_t>(predictor);
    }
};

// Running state of one MS ADPCM channel: sample1 is the latest output, sample2 the one before. The
// coefficients are in 1/256 units, so the pair 256 and 0 simply predicts the previous sample.
struct MsChannel {
    int coefficient1;
    int coefficient2;
    int delta;
    int sample1;
    int sample2;

    int16_t Decode(int nibble)
    {
        int predicted = (sample1 * coefficient1 + sample2 * coefficient2) >> 8;
        // The nibble is a signed 4-bit number here, -8 to 7, but the step table is indexed by its
        // raw value. With a prediction of 100, a step of 16 and nibble 15 the sample is 100 - 16 =
        // 84.
        int signedNibble = nibble >= 8 ? nibble - 16 : nibble;
        int16_t sample = Clamp16(predicted + signedNibble * delta);
        // The older sample must be replaced first, or both would hold the new one.
        sample2 = sample1;
        sample1 = sample;
        // Damaged data can make the step grow without end; keep it where the sums cannot overflow.
        delta = std::clamp((kMsAdaptTable[nibble] * delta) >> 8, 16, kMaxMsDelta);
        return sample;
    }
};

}  // namespace

CTRiffFile::~CTRiffFile()
{
    Close();
}

bool CTRiffFile::Open(const char* name)
{
    if (!StoreFileName(name))
        return false;
    // The order matters: the choice of output format reads the header riff has parsed, and the
    // last check reads the chosen output format.
    opened = riff.Open(fileName) && ChooseOutputFormat() && OutputFormatUsable();
    if (!opened)
        riff.Close();
    return opened;
}

// The output is the file's own format for PCM, else 16-bit PCM of the same layout; a format we cannot
// convert (or whose block layout does not add up) fails.
bool CTRiffFile::ChooseOutputFormat()
{
    const HJKWaveFormat& source = riff.GetFormat();
    const std::vector<uint8_t>& extra = riff.GetExtra();
    const uint32_t channels = source.channels;
    // One frame per block suits float, A-law and mu-law, which leave this value alone; only the
    // ADPCM cases replace it.
    samplesPerBlock = 1;
    coefficients.clear();
    outputFormat = HJKPcm16Format(source.channels, source.samplesPerSec);
    switch (source.formatTag) {
    case HJK_WAVE_FORMAT_PCM:
        outputFormat = source;
        return true;
    case HJK_WAVE_FORMAT_IEEE_FLOAT:
        return (source.bitsPerSample == 32 || source.bitsPerSample == 64) &&
               source.blockAlign == channels * source.bitsPerSample / 8;
    case HJK_WAVE_FORMAT_ALAW:
    case HJK_WAVE_FORMAT_MULAW:
        return source.bitsPerSample == 8 && source.blockAlign == channels;
    case HJK_WAVE_FORMAT_IMA_ADPCM:
        // Per channel a 4-byte header, then groups of 4 bytes (8 samples) per channel.
        if (source.bitsPerSample != 4 || channels > 2 || source.blockAlign <= 4 * channels ||
            (source.blockAlign - 4 * channels) % (4 * channels) != 0)
            return false;
        // Every data byte holds two samples, and the header supplies one more per channel. A mono
        // block of 256 bytes gives 252 * 2 + 1 = 505 samples.
        samplesPerBlock = (source.blockAlign - 4 * channels) * 2 / channels + 1;
        return true;
    case HJK_WAVE_FORMAT_ADPCM: {
        // Per channel a 7-byte header holding two samples, then one nibble per sample.
        if (source.bitsPerSample != 4 || channels > 2 || source.blockAlign <= 7 * channels || extra.size() < 4)
            return false;
        // Bytes 2 and 3 hold the number of coefficient pairs, which follow from byte 4 as 16-bit
        // values. Refusing a count of 0 gives DecodeMsBlock at least one pair to fall back on.
        uint32_t count = static_cast<uint32_t>(extra[2] | extra[3] << 8);
        if (count == 0 || extra.size() < 4 + 4 * static_cast<size_t>(count))
            return false;
        for (uint32_t i = 0; i < 2 * count; ++i)
            coefficients.push_back(Le16s(&extra[4 + 2 * i]));
        // The two samples in the header add 2: a mono block of 256 bytes gives 249 * 2 + 2 = 500
        // samples per channel.
        samplesPerBlock = (source.blockAlign - 7 * channels) * 2 / channels + 2;
        return true;
    }
    default:
        return false;
    }
}

// The output format's sizes are divisors everywhere: a header whose channels or rate make them wrap
// to 0 in their 16- and 32-bit fields (32768 channels, 2^31 samples a second) is refused.
bool CTRiffFile::OutputFormatUsable() const
{
    const HJKWaveFormat& source = riff.GetFormat();
    // Recomputed in 64 bits because the 16-bit field may already have wrapped: 32768 channels of
    // 16 bits need 65536 bytes, which would be stored as 0.
    uint64_t blockAlign = static_cast<uint64_t>(source.channels) * outputFormat.bitsPerSample / 8;
    if (source.formatTag == HJK_WAVE_FORMAT_PCM)
        blockAlign = source.blockAlign;
    return source.channels != 0 && blockAlign != 0 && blockAlign <= UINT16_MAX && outputFormat.blockAlign != 0 &&
           outputFormat.avgBytesPerSec != 0 && blockAlign * source.samplesPerSec <= UINT32_MAX;
}

uint32_t CTRiffFile::OutputBytesFor(uint32_t sourceBytes) const
{
    const HJKWaveFormat& source = riff.GetFormat();
    if (source.formatTag == HJK_WAVE_FORMAT_PCM)
        return sourceBytes;
    // A partial block at the end counts for nothing, matching what Read converts. For stereo
    // 32-bit float, 800 bytes are 100 frames of 8 bytes and become 400 bytes of output.
    uint64_t frames = static_cast<uint64_t>(sourceBytes / source.blockAlign) * samplesPerBlock;
    return static_cast<uint32_t>(std::min<uint64_t>(frames * outputFormat.blockAlign, UINT32_MAX));
}

// Whole source blocks whose output fits in outputBytes.
uint32_t CTRiffFile::SourceBytesFor(uint32_t outputBytes) const
{
    const HJKWaveFormat& source = riff.GetFormat();
    if (source.formatTag == HJK_WAVE_FORMAT_PCM)
        return outputBytes;
    // Rounds down, so the decoded data cannot overrun the caller's buffer. With 505-sample mono
    // blocks of 256 bytes, a request for 4096 bytes takes 4 blocks, 1024 source bytes, and
    // delivers 4040. A request below 1010 bytes yields no block at all.
    uint32_t outputPerBlock = samplesPerBlock * outputFormat.blockAlign;
    return outputBytes / outputPerBlock * source.blockAlign;
}

bool CTRiffFile::Read(int position, void* buffer, uint32_t* size)
{
    if (!size)
        return false;
    uint32_t wanted = *size;
    *size = 0;
    if (!opened || !buffer || !HJKSeekWaveData(riff, position, riff.GetFormat()))
        return false;
    if (riff.GetFormat().formatTag == HJK_WAVE_FORMAT_PCM)
        return riff.Read(buffer, wanted, size);
    // The remaining count is taken after the seek above, so it applies to the new position.
    uint32_t sourceBytes = std::min(SourceBytesFor(wanted), riff.GetRemaining());
    try {
        block.resize(sourceBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint32_t got = 0;
    if (!riff.Read(block.data(), sourceBytes, &got))
        return false;
    // Cuts a block left incomplete by a short read, as the decoders need whole ones.
    got -= got % riff.GetFormat().blockAlign;
    Convert(block.data(), got, static_cast<int16_t*>(buffer));
    *size = OutputBytesFor(got);
    return true;
}

// The caller provides room in out for OutputBytesFor(sourceBytes) bytes; nothing here checks it.
void CTRiffFile::Convert(const uint8_t* source, uint32_t sourceBytes, int16_t* out) const
{
    const HJKWaveFormat& format = riff.GetFormat();
    switch (format.formatTag) {
    case HJK_WAVE_FORMAT_IEEE_FLOAT:
        for (uint32_t i = 0; i < sourceBytes / (format.bitsPerSample / 8); ++i) {
            double value;
            if (format.bitsPerSample == 32) {
                float single;
                // Copied bytewise because the source buffer gives no typed, aligned float to read
                // directly.
                memcpy(&single, source + 4 * i, 4);
                value = single;
            } else {
                memcpy(&value, source + 8 * i, 8);
            }
            // NaN has to be caught before the clamp, which would let it through to lrint. Scaling
            // by 32767 keeps both ends in range: 1.0 gives 32767 and -1.0 gives -32767.
            value = std::isnan(value) ? 0.0 : std::clamp(value, -1.0, 1.0);
            out[i] = static_cast<int16_t>(std::lrint(value * 32767.0));
        }
        break;
    case HJK_WAVE_FORMAT_ALAW:
        for (uint32_t i = 0; i < sourceBytes; ++i)
            out[i] = ALawToLinear(source[i]);
        break;
    case HJK_WAVE_FORMAT_MULAW:
        for (uint32_t i = 0; i < sourceBytes; ++i)
            out[i] = MuLawToLinear(source[i]);
        break;
    case HJK_WAVE_FORMAT_IMA_ADPCM:
    case HJK_WAVE_FORMAT_ADPCM:
        for (uint32_t offset = 0; offset + format.blockAlign <= sourceBytes; offset += format.blockAlign) {
            if (format.formatTag == HJK_WAVE_FORMAT_IMA_ADPCM)
                DecodeImaBlock(source + offset, out);
            else
                DecodeMsBlock(source + offset, out);
            // samplesPerBlock counts frames, so the step over one decoded block is multiplied by
            // the channels.
            out += samplesPerBlock * format.channels;
        }
        break;
    default:
        break;
    }
}

// Decodes one whole block to interleaved samples. The state array has two elements, which suffices
// because ChooseOutputFormat refuses ADPCM with more than two channels.
void CTRiffFile::DecodeImaBlock(const uint8_t* data, int16_t* out) const
{
    const uint32_t channels = riff.GetFormat().channels;
    ImaChannel state[2];
    for (uint32_t c = 0; c < channels; ++c) {
        state[c].predictor = Le16s(data + 4 * c);
        // A damaged header may hold up to 255 here; the cap keeps the first table lookup in
        // bounds.
        state[c].index = std::min<int>(data[4 * c + 2], 88);
        // The header's predictor is itself the first output sample, hence the 1 in the output
        // index below.
        out[c] = static_cast<int16_t>(state[c].predictor);
    }
    const uint8_t* p = data + 4 * channels;
    // Each group holds 8 samples of every channel in turn, 4 bytes per channel.
    for (uint32_t group = 0; group < (samplesPerBlock - 1) / 8; ++group) {
        for (uint32_t c = 0; c < channels; ++c) {
            for (uint32_t k = 0; k < 8; ++k) {
                uint8_t byte = p[k / 2];
                // The low nibble comes first in time, the reverse of the MS layout.
                int nibble = (k & 1) ? byte >> 4 : byte & 0x0F;
                // Interleaves while reading channel by channel: in stereo, group 1, k 2 and
                // channel 1 land at (1 + 8 + 2) * 2 + 1 = 23.
                out[(1 + group * 8 + k) * channels + c] = state[c].Decode(nibble);
            }
            p += 4;
        }
    }
}

void CTRiffFile::DecodeMsBlock(const uint8_t* data, int16_t* out) const
{
    const uint32_t channels = riff.GetFormat().channels;
    const uint32_t pairs = static_cast<uint32_t>(coefficients.size() / 2);
    MsChannel state[2];
    for (uint32_t c = 0; c < channels; ++c) {
        // An out-of-range predictor number falls back to the last coefficient pair.
        uint32_t predictor = std::min<uint32_t>(data[c], pairs - 1);
        state[c].coefficient1 = coefficients[2 * predictor];
        state[c].coefficient2 = coefficients[2 * predictor + 1];
        // The header stores each field for all channels before the next field. In stereo the
        // predictors take bytes 0 to 1, the steps 2 to 5, the newer samples 6 to 9 and the older
        // ones 10 to 13.
        state[c].delta = Le16s(data + channels + 2 * c);
        state[c].sample1 = Le16s(data + 3 * channels + 2 * c);
        state[c].sample2 = Le16s(data + 5 * channels + 2 * c);
        // The older sample is played first, so sample2 goes out ahead of sample1.
        out[c] = static_cast<int16_t>(state[c].sample2);
        out[channels + c] = static_cast<int16_t>(state[c].sample1);
    }
    const uint8_t* p = data + 7 * channels;
    // Nibbles high first, channels alternating.
    uint32_t nibbles = (samplesPerBlock - 2) * channels;
    for (uint32_t i = 0; i < nibbles; ++i) {
        int nibble = (i & 1) ? p[i / 2] & 0x0F : p[i / 2] >> 4;
        // Nibble order equals interleaved output order, so i serves both as output offset and,
        // modulo the channels, as channel selector.
        out[2 * channels + i] = state[i % channels].Decode(nibble);
    }
}

// The stored name goes too, so a later Open needs a name again. A failed Open keeps it and can be
// retried with null.
bool CTRiffFile::Close()
{
    riff.Close();
    opened = false;
    outputFormat = {};
    coefficients.clear();
    block.clear();
    FreeFileName();
    return true;
}

CTIAudioFile* CTRiffFile::Create()
{
    return new (std::nothrow) CTRiffFile;
}

const HJKWaveFormat* CTRiffFile::GetFormat()
{
    return opened ? &outputFormat : nullptr;
}

uint32_t CTRiffFile::GetDataSize()
{
    return opened ? OutputBytesFor(riff.GetRemaining()) : 0;
}

uint32_t CTRiffFile::GetLength()
{
    // Multiplied in 64 bits, since 32 would overflow beyond about 4.29 million bytes. At 176400
    // bytes a second, 441000 bytes give 2500 ms. OutputFormatUsable has ruled out a zero divisor.
    return opened ? static_cast<uint32_t>(static_cast<uint64_t>(GetDataSize()) * 1000 / outputFormat.avgBytesPerSec)
                  : 0;
}

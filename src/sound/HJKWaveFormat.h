#pragma once

#include <cstdint>

// Wave format record as stored in a WAVE file's "fmt " chunk (without the trailing extra bytes).
struct HJKWaveFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraSize;
};

enum HJKWaveFormatTag {
    HJK_WAVE_FORMAT_PCM = 0x0001,
    HJK_WAVE_FORMAT_ADPCM = 0x0002,
    HJK_WAVE_FORMAT_IEEE_FLOAT = 0x0003,
    HJK_WAVE_FORMAT_ALAW = 0x0006,
    HJK_WAVE_FORMAT_MULAW = 0x0007,
    HJK_WAVE_FORMAT_IMA_ADPCM = 0x0011,
};

// 16-bit PCM record for the given layout; bytes per second and block align follow from it.
inline HJKWaveFormat HJKPcm16Format(uint16_t channels, uint32_t samplesPerSec)
{
    HJKWaveFormat format = {};
    format.formatTag = HJK_WAVE_FORMAT_PCM;
    format.channels = channels;
    format.samplesPerSec = samplesPerSec;
    format.bitsPerSample = 16;
    format.blockAlign = static_cast<uint16_t>(channels * 2);
    format.avgBytesPerSec = format.blockAlign * samplesPerSec;
    return format;
}

// Byte offset of a time in milliseconds from the data start, rounded down to a whole block so that a
// reader never starts in the middle of a sample frame.
inline uint32_t HJKBytesAtTime(const HJKWaveFormat& format, uint32_t milliseconds)
{
    uint64_t bytes = static_cast<uint64_t>(milliseconds) * format.avgBytesPerSec / 1000;
    if (format.blockAlign)
        bytes -= bytes % format.blockAlign;
    return bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
}

#pragma once

#include "sound/CTIAudioFile.h"
#include "sound/HJKRiffFile.h"

#include <vector>

// Reader of RIFF WAVE files in any of the formats met in practice, delivering PCM: PCM files as they
// are, IEEE float, A-law, mu-law, IMA ADPCM and Microsoft ADPCM converted to 16-bit PCM.
class CTRiffFile : public CTIAudioFile {
public:
    ~CTRiffFile() override;

    bool Open(const char* fileName) override;
    // Compressed files deliver whole blocks only: fewer bytes than asked when a block does not fit.
    bool Read(int position, void* buffer, uint32_t* size) override;
    bool Close() override;
    CTIAudioFile* Create() override;
    const HJKWaveFormat* GetFormat() override;  // the output format
    uint32_t GetDataSize() override;            // output bytes of the data not yet read
    uint32_t GetLength() override;

private:
    bool ChooseOutputFormat();
    bool OutputFormatUsable() const;
    uint32_t OutputBytesFor(uint32_t sourceBytes) const;
    uint32_t SourceBytesFor(uint32_t outputBytes) const;
    void Convert(const uint8_t* source, uint32_t sourceBytes, int16_t* out) const;
    void DecodeImaBlock(const uint8_t* block, int16_t* out) const;
    void DecodeMsBlock(const uint8_t* block, int16_t* out) const;

    CHJKRiffFile riff;
    bool opened = false;
    HJKWaveFormat outputFormat = {};
    uint32_t samplesPerBlock = 1;       // output frames per source block
    std::vector<int16_t> coefficients;  // Microsoft ADPCM predictor pairs
    std::vector<uint8_t> block;         // source bytes of one read
};

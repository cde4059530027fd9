// The pack archive's shared part: pack file names, the keystream that scrambles entries, checksums.

#include "archive/MTRandom.h"
#include "archive/Tarnwisp.h"

namespace {
// Supplies the steps that reading and writing a pack share: file names, checksums and the
// keystream. An entry's offset and key become one seed, which both restarts the generator and
// starts the check value. BeginEntry has to run before ApplyKeystream, and the entry's bytes must
// then pass in order, because the generator's position is the only record of progress.
struct Crc32Table {
    uint32_t entries[256];
    Crc32Table()
    {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
    }
};

const Crc32Table& CrcTable()
{
    static const Crc32Table table;
    return table;
}
}  // namespace

TarnwispBase::TarnwispBase() : generator(new MTRandom), prefix("pack") {}

TarnwispBase::~TarnwispBase()
{
    delete generator;
}

uint32_t TarnwispBase::EntrySeed(uint32_t offset, uint32_t key)
{
    // Odd multiplier, XOR and the MurmurHash3 finaliser are each one-to-one, so for one key every
    // offset gets its own seed.
    uint32_t x = (offset * 0x9E3779B1u) ^ key;
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x;
}

uint32_t TarnwispBase::Crc32(uint32_t crc, const void* data, size_t size)
{
    const uint32_t* table = CrcTable().entries;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Undoes the inversion made on return, so an earlier result can be passed in to continue; size
    // 0 gives crc back unchanged.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

uint32_t TarnwispBase::CheckStart(uint32_t seed)
{
    // Shifts fix the byte order on every host: 0x11223344 goes in as 44 33 22 11.
    const uint8_t seedBytes[4] = {
        static_cast<uint8_t>(seed),
        static_cast<uint8_t>(seed >> 8),
        static_cast<uint8_t>(seed >> 16),
        static_cast<uint8_t>(seed >> 24),
    };
    return Crc32(0, seedBytes, sizeof seedBytes);
}

int TarnwispBase::PackFileName(char* out, size_t outSize, int pack, const char* extension) const
{
    if (pack < 0 || pack > MAX_PACK)
        return -1;
    // Pack 7 with "ind" gives "pack0007.ind", which needs 13 bytes with its terminator; a name cut
    // short counts as failure.
    int length = snprintf(out, outSize, "%s%.4d.%s", prefix, pack, extension);
    return (length < 0 || static_cast<size_t>(length) >= outSize) ? -1 : 0;
}

uint32_t TarnwispBase::BeginEntry(uint32_t offset, uint32_t key)
{
    uint32_t seed = EntrySeed(offset, key);
    generator->Seed(seed);
    return CheckStart(seed);
}

void TarnwispBase::ApplyKeystream(uint8_t* bytes, size_t size)
{
    // Spends one draw per byte, so an entry handled in several chunks comes out as if done at
    // once.
    for (size_t i = 0; i < size; ++i)
        bytes[i] ^= static_cast<uint8_t>(generator->Next() & 0xFFu);
}

int64_t TarnwispBase::SeekEnd(FILE* file)
{
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    return static_cast<int64_t>(ftello(file));
}

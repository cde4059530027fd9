/*
 * Builds .mo files in memory and checks that HJKCatalog finds their translations, refuses damaged
 * bytes and is empty after a failed load. MoFile lays out kPairs in either byte order; the damage
 * cases cut or patch its little-endian output at fixed offsets, so those offsets and the layout
 * MoFile writes must change together.
 */
#include "app/HJKCatalog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// A .mo file of the given (original, translation) pairs, UTF-8, in the byte order asked for. The
// tables are written in the order given: the reader must not rely on the writer's sorting.
std::vector<unsigned char> MoFile(const std::vector<std::pair<std::string, std::string>>& pairs, bool bigEndian)
{
    std::vector<unsigned char> out;
    auto word = [&](uint32_t v) {
        // The header's 28, for example, becomes 1C 00 00 00 in little-endian order and 00 00 00 1C
        // in big-endian order.
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<unsigned char>(bigEndian ? v >> (24 - 8 * i) : v >> (8 * i)));
    };
    uint32_t n = static_cast<uint32_t>(pairs.size());
    // The header is seven words, 28 bytes, and each table holds 8 bytes per pair, a length and an
    // offset. The five pairs of kPairs put the originals at 28, the translations at 68 and the
    // strings at 108.
    uint32_t originals = 28, translations = originals + 8 * n, strings = translations + 8 * n;
    word(0x950412DE);
    word(0);
    word(n);
    word(originals);
    word(translations);
    word(0);
    word(0);
    std::string pool;
    std::vector<uint32_t> at;
    // All originals go into the pool first, then all translations, so the offset of string i of a
    // side is at[side * n + i].
    for (int side = 0; side < 2; ++side)
        for (const auto& p : pairs) {
            const std::string& s = side == 0 ? p.first : p.second;
            at.push_back(strings + static_cast<uint32_t>(pool.size()));
            pool += s;
            pool.push_back('\0');
        }
    for (int side = 0; side < 2; ++side)
        for (uint32_t i = 0; i < n; ++i) {
            const auto& p = pairs[i];
            // The length leaves out the 0 byte that follows each string in the pool.
            word(static_cast<uint32_t>((side == 0 ? p.first : p.second).size()));
            word(at[side * n + i]);
        }
    out.insert(out.end(), pool.begin(), pool.end());
    return out;
}

// The u8 prefix fixes these texts as UTF-8, while the lookups below pass plain Shift-JIS literals,
// so a match needs a conversion between the two.
const std::vector<std::pair<std::string, std::string>> kPairs = {
    {"", "Content-Type: text/plain; charset=UTF-8\n"}, {u8"終わり", "Quit"}, {u8"ゲームを始める", "Start game"},
    {u8"あなたのスコア：%d", "Your score: %d"},        {u8"未訳", ""},
};

TEST(CatalogTest, FindsTranslationsOfShiftJisTextsInEitherByteOrder)
{
    for (bool bigEndian : {false, true}) {
        std::vector<unsigned char> mo = MoFile(kPairs, bigEndian);
        HJKCatalog catalog;
        ASSERT_EQ(0, catalog.LoadBytes(mo.data(), mo.size())) << bigEndian;
        // The program's own literals are Shift-JIS (this file is compiled like the game).
        EXPECT_STREQ("Quit", catalog.Find("終わり"));
        EXPECT_STREQ("Start game", catalog.Find("ゲームを始める"));
        EXPECT_STREQ("Your score: %d", catalog.Find("あなたのスコア：%d"));
        // The header and untranslated entries are no translations; unknown texts have none.
        EXPECT_EQ(nullptr, catalog.Find(""));
        EXPECT_EQ(nullptr, catalog.Find("未訳"));
        EXPECT_EQ(nullptr, catalog.Find("設定をいじる"));
        EXPECT_EQ(nullptr, catalog.Find(nullptr));
        // Five pairs less the header and the untranslated one.
        EXPECT_EQ(3u, catalog.Size());
    }
}

TEST(CatalogTest, RefusesDamagedFilesWithoutReadingOutsideThem)
{
    const std::vector<unsigned char> good = MoFile(kPairs, false);
    // Writes the low byte first, which fits only because `good` is built little-endian.
    auto patched = [&](size_t offset, uint32_t value) {
        std::vector<unsigned char> mo = good;
        for (int i = 0; i < 4; ++i)
            mo[offset + i] = static_cast<unsigned char>(value >> (8 * i));
        return mo;
    };
    // Offsets 0, 4, 8 and 12 are the header's magic, revision, count and originals table. 28 + 4
    // is the offset word of the first original and 28 + 8 the length word of the second, 終わり,
    // which takes nine bytes in UTF-8: with its length set to 2, the byte after the string falls
    // inside the text and is not 0.
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"empty", {}},
        {"header cut short", std::vector<unsigned char>(good.begin(), good.begin() + 20)},
        {"strings cut short", std::vector<unsigned char>(good.begin(), good.end() - 3)},
        {"wrong magic", patched(0, 0x12345678)},
        {"unknown major revision", patched(4, 0x00020000)},
        {"huge count", patched(8, 0xFFFFFFFF)},
        {"table beyond the end", patched(12, 0xFFFFFFF0)},
        {"string offset beyond the end", patched(28 + 4, 0xFFFFFFFF)},
        {"string length beyond the end", patched(28 + 8, 0x7FFFFFFF)},
        {"string without its 0 byte", patched(28 + 8, 2)},
    };
    for (const Case& c : cases) {
        HJKCatalog catalog;
        EXPECT_EQ(-1, catalog.LoadBytes(c.bytes.data(), c.bytes.size())) << c.what;
        // A refused file must leave nothing behind, not even the entries that are intact.
        EXPECT_EQ(0u, catalog.Size()) << c.what;
        EXPECT_EQ(nullptr, catalog.Find("終わり")) << c.what;
    }
}

TEST(CatalogTest, MissingFileLeavesTheCatalogEmpty)
{
    HJKCatalog catalog;
    std::vector<unsigned char> mo = MoFile(kPairs, false);
    // Loaded with good data first, since on a fresh catalog the lookup at the end would give null
    // whatever the failed Load did.
    ASSERT_EQ(0, catalog.LoadBytes(mo.data(), mo.size()));
    EXPECT_EQ(-1, catalog.Load("no\\such\\catalog.mo"));
    EXPECT_EQ(nullptr, catalog.Find("終わり"));
}

}  // namespace

#pragma once

#include <string>
#include <vector>

// A message catalog in GNU gettext's compiled form (.mo): the translations of the program's texts into
// one language. The catalog's texts are UTF-8; the program's strings are Shift-JIS, so both sides are
// converted once when the catalog is loaded and look-ups then cost no conversion and no allocation.
class HJKCatalog {
public:
    // Reads a .mo file (a data path, backslashes allowed). 0, or -1 when the file is missing, cut short
    // or not a catalog; a failed load leaves the catalog empty.
    int Load(const char* path);
    // The same from the file's bytes.
    int LoadBytes(const unsigned char* bytes, size_t size);

    // The translation of text (Shift-JIS), or null when the catalog has none.
    const char* Find(const char* text) const;
    size_t Size() const { return entries.size(); }

private:
    struct Entry {
        std::string original, translation;
    };
    std::vector<Entry> entries;  // sorted by original, byte-wise
};

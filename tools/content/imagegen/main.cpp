// imagegen: draws an image set's atlas and writes it with its layout file.
//
//   imagegen <set.txt> <out.bmp> <out.csv>
//
// The atlas is a 24-bit BMP whose top-left pixel is the transparent colour key; the layout file
// is the 20-line CSV the game reads (flags, colours, sprite rows, sheet positions).
#include "Art.h"
#include "ContentText.h"
#include "ImageSet.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: imagegen <set.txt> <out.bmp> <out.csv>\n");
        return 2;
    }
    ImageSet set;
    if (!LoadImageSet(argv[1], &set) || !CheckLayout(set))
        return 1;
    Atlas atlas(set.width, set.height, set.Colour("key"));
    DrawTiles(set, &atlas);
    DrawSprites(set, &atlas);
    DrawHud(set, &atlas);
    Rgb corner = atlas.Get(0, 0), key = atlas.Key();
    if (corner.r != key.r || corner.g != key.g || corner.b != key.b) {
        std::fprintf(stderr, "%s: the top-left pixel must stay the transparent colour\n", argv[1]);
        return 1;
    }
    std::string csv = LayoutCsv(set);
    return WriteContentFile(argv[2], atlas.EncodeBmp()) &&
                   WriteContentFile(argv[3], std::vector<uint8_t>(csv.begin(), csv.end()))
               ? 0
               : 1;
}

/*
 * Prints pixel values for reading by eye and checks nothing: a 3 x 2 bitmap is loaded, dumped
 * back, then drawn at 1:1 and ten times enlarged.
 */
#include "DrawModuleFixture.h"
#include <cstdio>
using namespace graphics_test;
TEST_F(DrawModuleTest, Probe) {
  // Only blue varies, so each printed number is one channel: pixel (2, 1) is 2 * 60 + 10 = 130.
  WriteBmp24("p.bmp", 3, 2, [](int x, int y) -> uint32_t { return 0xFF000000u | (x*60+y*10) ; });
  draw->CreateTexture(0, "p.bmp", 0);
  draw->SaveTexture(0, "pdump.bmp");
  Picture d = ReadBmp("pdump.bmp");
  for (int y=0;y<d.height;y++){ for(int x=0;x<d.width;x++) printf("%3u ", d.At(x,y)); printf("\n"); }
  draw->SetClearColor(0xFF0000FF); draw->Clear(); draw->SetBlendMode(1);
  R().CopyRender(0, 0, 0, 0, 0, 3, 2, 0);
  R().StretchRender(0, 10, 0, 30, 20, 0, 0, 3, 2, 0);
  Picture p = Snapshot(*draw);
  for (int y=0;y<2;y++){ for(int x=0;x<4;x++) printf("%3u ", p.At(x,y)); printf("\n"); }
  for(int x=10;x<40;x++) printf("%u ", p.At(x,5)); printf("\n");
}

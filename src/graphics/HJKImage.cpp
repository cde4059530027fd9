// Picture decoding (BMP and PNG, from a file or from memory) into 32-bit ARGB, and the colour key.

#include "graphics/HJKImage.h"

#include "app/HJKFile.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Decodes pictures into packed 32-bit ARGB values, and keys, scales and writes such pictures. The
// two decode functions look at the first eight bytes: PNG goes to DecodePng, other input through
// SDL_image to CopySurface, which owns the surface it is given and frees it whether or not the
// copy succeeds. Both leave rows without padding, which the scaler and the writers rely on when
// they find row y at y * width. A libpng error leaves by longjmp, in decoding and encoding alike,
// so whatever must then be freed hangs on a heap record made before setjmp.
int CopySurface(SDL_Surface* decoded, HJKImage& image)
{
    // IMG_Load_RW's result is passed in unchecked, so input that SDL_image cannot decode turns
    // into -1 here.
    if (!decoded)
        return -1;
    // Straight into the picture when no palette or colour key asks for the surface conversion: a
    // large picture is then held twice at most, not three times.
    if (!SDL_ISPIXELFORMAT_INDEXED(decoded->format->format) && !SDL_HasColorKey(decoded)) {
        int result = 0;
        try {
            image.pixels.resize(static_cast<size_t>(decoded->w) * decoded->h);
        } catch (const std::bad_alloc&) {
            // Remembered rather than returned, so that the surface is still unlocked and freed
            // below.
            result = -1;
        }
        SDL_LockSurface(decoded);
        // The target pitch of w * 4 drops row padding: a 24-bit row 3 pixels wide, padded from 9
        // to 12 bytes, becomes 3 values with nothing between rows.
        if (result == 0)
            result = SDL_ConvertPixels(decoded->w, decoded->h, decoded->format->format, decoded->pixels, decoded->pitch,
                                       SDL_PIXELFORMAT_ARGB8888, image.pixels.data(), decoded->w * 4) == 0
                         ? 0
                         : -1;
        SDL_UnlockSurface(decoded);
        image.width = result == 0 ? decoded->w : 0;
        image.height = result == 0 ? decoded->h : 0;
        SDL_FreeSurface(decoded);
        return result;
    }
    // Surface conversion looks up palette entries and turns colour-keyed pixels transparent, which
    // SDL_ConvertPixels on bare pixels cannot do.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    // Freed before the vector is allocated, which keeps the peak down, and before the check, so a
    // failed conversion leaks nothing.
    SDL_FreeSurface(decoded);
    if (!argb)
        return -1;
    int result = 0;
    try {
        image.pixels.resize(static_cast<size_t>(argb->w) * argb->h);
    } catch (const std::bad_alloc&) {
        result = -1;
    }
    if (result == 0) {
        image.width = argb->w;
        image.height = argb->h;
        SDL_LockSurface(argb);
        // Row by row, because the surface's pitch may be larger than w * 4 while the picture has
        // no padding.
        for (int y = 0; y < argb->h; ++y)
            memcpy(&image.pixels[static_cast<size_t>(y) * argb->w],
                   static_cast<const uint8_t*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch,
                   static_cast<size_t>(argb->w) * 4);
        SDL_UnlockSurface(argb);
    }
    SDL_FreeSurface(argb);
    return result;
}

// PNG files are decoded by libpng itself: SDL_image hands a grey PNG with a transparent grey (tRNS)
// over as a surface labelled RGB565 with a colour key that really holds 2-byte grey + alpha pixels.
// libpng errors jump back to DecodePng's setjmp; what the error path frees belongs to this record on
// the heap, so no destructor is skipped on the way.
struct PngSource {
    // Borrowed from the caller and must outlive the decoding. PngRead keeps offset at or below
    // size.
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t offset = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Pointers into the picture's own pixels, valid only while that vector is not resized.
    std::vector<png_bytep> rows;
    ~PngSource() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// libpng's read callback, serving the bytes in memory. Comparing with what is left, not adding to
// offset, avoids wrapping: with size 100 and offset 90, a request for 20 exceeds the remaining 10
// and fails. png_error does not return, so the copy is not reached then.
void PngRead(png_structp png, png_bytep out, png_size_t length)
{
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->size - source->offset)
        png_error(png, "truncated");
    memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

// libpng requires that an error handler does not return. This one drops the message and jumps to
// the setjmp of DecodePng or HJKEncodePng, whichever made png.
void PngError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

// An empty handler keeps libpng from printing warnings to stderr; the work goes on after one.
void PngWarning(png_structp, png_const_charp) {}

bool IsPng(const void* data, size_t size)
{
    // The size test comes first, so a buffer shorter than the signature is not read past its end.
    return size >= 8 && png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) == 0;
}

// Every colour type and bit depth as the PNG standard defines it: palette entries, grey replicated to
// red, green and blue, samples scaled to 8 bits (rounded), tRNS to alpha, opaque where there is no
// alpha; no gamma correction (as the other decoders here).
int DecodePng(const void* data, size_t size, HJKImage& image)
{
    std::unique_ptr<PngSource> source(new (std::nothrow) PngSource);
    if (!source)
        return -1;
    source->data = static_cast<const uint8_t*>(data);
    source->size = size;
    source->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    // Stays null when either create call fails, so the one check below covers both.
    source->info = source->png ? png_create_info_struct(source->png) : nullptr;
    if (!source->info)
        return -1;
    png_structp png = source->png;
    png_infop info = source->info;
    // A libpng error from here on returns a second time from setjmp and gives -1. The unique_ptr
    // was set before and is not changed after, so its value still holds after the jump; the
    // picture's pixels may be partly filled, its width and height are untouched.
    if (setjmp(png_jmpbuf(png)))
        return -1;
    png_set_read_fn(png, source.get(), PngRead);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    // Adds the opaque byte only where expansion has left no alpha channel, and puts it after blue,
    // so that each pixel is four bytes in the order R, G, B, A.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Applies the transformations set above to info; the row size checked next describes the
    // converted rows, not those in the file.
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    // Each row of the vector has room for exactly width * 4 bytes, 400 for a width of 100. With
    // any other layout libpng would not fill the rows as laid out below.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4)
        return -1;
    try {
        image.pixels.resize(static_cast<size_t>(width) * height);
        source->rows.resize(height);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // libpng writes straight into the picture. It needs the pointers to all rows because an
    // interlaced picture is filled in several passes over them.
    for (png_uint_32 y = 0; y < height; ++y)
        source->rows[y] = reinterpret_cast<png_bytep>(&image.pixels[static_cast<size_t>(y) * width]);
    png_read_image(png, source->rows.data());
    // Reads on to the end chunk, so a file cut off after its pixel data is refused too.
    png_read_end(png, nullptr);
    // R, G, B, A bytes to ARGB values, in place.
    for (uint32_t& pixel : image.pixels) {
        // Bytes 10 20 30 80 (hex) become 0x80102030. All four are read before the value is stored
        // over them, and reading bytes makes it independent of the processor's byte order.
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&pixel);
        pixel = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    return 0;
}

// Blends the four channels separately, rounding to nearest: 0 and 255 at t = 0.25 give 63.75,
// stored as 64. t must lie in 0 to 1, or a channel could leave 0..255 and spill into its
// neighbour.
uint32_t Lerp(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        float ca = static_cast<float>(a >> shift & 0xFF);
        float cb = static_cast<float>(b >> shift & 0xFF);
        out |= static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    }
    return out;
}

// Samples at a position where whole numbers are pixel centres. Positions left of or above the
// first centre are clamped to it, and in the last column or row the neighbour is the pixel itself,
// so edges repeat and nothing outside is read. The picture must not be empty.
uint32_t Bilinear(const HJKImage& s, float fx, float fy)
{
    fx = fx < 0 ? 0 : fx;
    fy = fy < 0 ? 0 : fy;
    int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    x0 = x0 < s.width - 1 ? x0 : s.width - 1;
    y0 = y0 < s.height - 1 ? y0 : s.height - 1;
    int x1 = x0 + 1 < s.width ? x0 + 1 : x0;
    int y1 = y0 + 1 < s.height ? y0 + 1 : y0;
    const uint32_t* row0 = &s.pixels[static_cast<size_t>(y0) * s.width];
    const uint32_t* row1 = &s.pixels[static_cast<size_t>(y1) * s.width];
    float tx = fx - x0, ty = fy - y0;
    return Lerp(Lerp(row0[x0], row0[x1], tx), Lerp(row1[x0], row1[x1], tx), ty);
}

}  // namespace

// 300 gives 512; zero and negative n give 2. 8193 comes back as 8193, so above 8192 the result
// need not be a power of two.
int HJKPowerOfTwo(int n)
{
    for (int p = 2; p <= 8192; p *= 2) {
        if (p >= n)
            return p;
    }
    return n;
}

bool HJKImageSizeAllowed(int64_t width, int64_t height, uint64_t fileBytes, int maxSide)
{
    // A maxSide of zero or less, or above the general limit, means the general limit.
    int64_t side = maxSide > 0 && maxSide < HJK_IMAGE_MAX_SIDE ? maxSide : HJK_IMAGE_MAX_SIDE;
    if (width < 1 || height < 1 || width > side || height > side)
        return false;
    // The sides are already bounded, so the product cannot overflow. A file of 100 bytes allows
    // 100 * 8 * 1032 = 825600 pixels: 908 x 908 (824464) passes, 909 x 909 (826281) does not.
    return static_cast<uint64_t>(width * height) <= fileBytes * 8 * 1032;
}

int HJKDecodeImageFile(const char* path, HJKImage& image)
{
    FILE* file = HJKOpenFile(path, "rb");
    if (!file)
        return -1;
    uint8_t signature[8];
    // fread's count goes in as the size, so a file shorter than eight bytes is simply not PNG.
    bool png = IsPng(signature, fread(signature, 1, sizeof signature, file));
    if (!png) {
        // Read as the decoder goes: only what the headers say the picture takes, and no copy of the file.
        rewind(file);
        // SDL_TRUE hands the file to the stream, and IMG_Load_RW's 1 closes the stream even when
        // loading fails. Only when no stream was made is the file still ours to close.
        SDL_RWops* stream = SDL_RWFromFP(file, SDL_TRUE);
        if (!stream) {
            fclose(file);
            return -1;
        }
        return CopySurface(IMG_Load_RW(stream, 1), image);
    }
    std::vector<uint8_t> bytes;
    bool read = fseek(file, 0, SEEK_END) == 0;
    long size = read ? ftell(file) : -1;
    // A failed ftell gives -1 and ends here together with empty files.
    read = size > 0 && size <= 0x7FFFFFFF && fseek(file, 0, SEEK_SET) == 0;
    try {
        if (read)
            bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        read = false;
    }
    read = read && fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    fclose(file);
    return read ? DecodePng(bytes.data(), bytes.size(), image) : -1;
}

int HJKDecodeImageMemory(const void* data, size_t size, HJKImage& image)
{
    // SDL_RWFromConstMem takes the size as an int, hence the upper limit.
    if (!data || size == 0 || size > 0x7FFFFFFF)
        return -1;
    if (IsPng(data, size))
        return DecodePng(data, size, image);
    SDL_RWops* memory = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!memory)
        return -1;
    return CopySurface(IMG_Load_RW(memory, 1), image);
}

void HJKApplyColourKey(HJKImage& image, uint32_t key)
{
    if (key == 0)
        return;
    for (uint32_t& pixel : image.pixels) {
        if (pixel == key)
            pixel = 0;
    }
}

// source and scaled must be different pictures, since scaled's pixels are overwritten before
// source is read.
int HJKScaleImage(const HJKImage& source, int width, int height, uint32_t filter, HJKImage& scaled)
{
    if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0)
        return -1;
    try {
        scaled.pixels.assign(static_cast<size_t>(width) * height, 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    scaled.width = width;
    scaled.height = height;
    // Copies without scaling: 100 x 50 into 128 x 64 leaves columns 100 to 127 and rows 50 to 63
    // transparent black from the fill above. A larger source is cropped at the right and bottom.
    if (filter == HJK_FILTER_NONE) {
        int w = source.width < width ? source.width : width;
        int h = source.height < height ? source.height : height;
        for (int y = 0; y < h; ++y)
            memcpy(&scaled.pixels[static_cast<size_t>(y) * width],
                   &source.pixels[static_cast<size_t>(y) * source.width], static_cast<size_t>(w) * 4);
        return 0;
    }
    for (int y = 0; y < height; ++y) {
        uint32_t* out = &scaled.pixels[static_cast<size_t>(y) * width];
        if (filter == HJK_FILTER_POINT) {
            // The source pixel under the centre of each target pixel.
            int sy = static_cast<int>((2 * static_cast<int64_t>(y) + 1) * source.height /
                                      (2 * static_cast<int64_t>(height)));
            // Halving 4 rows to 2 takes rows 1 * 4 / 4 = 1 and 3 * 4 / 4 = 3. The quotient stays
            // below source.height, so no clamp is needed.
            const uint32_t* in = &source.pixels[static_cast<size_t>(sy) * source.width];
            for (int x = 0; x < width; ++x)
                out[x] = in[(2 * static_cast<int64_t>(x) + 1) * source.width / (2 * static_cast<int64_t>(width))];
        } else {
            // Any filter other than none and point comes here. Doubling 2 pixels to 4 samples at
            // -0.25, 0.25, 0.75 and 1.25; the half-pixel shifts keep both pictures centred on each
            // other.
            float fy = (y + 0.5f) * source.height / height - 0.5f;
            for (int x = 0; x < width; ++x)
                out[x] = Bilinear(source, (x + 0.5f) * source.width / width - 0.5f, fy);
        }
    }
    return 0;
}

int HJKWriteBmp(const char* path, int width, int height, const uint32_t* argb, bool withAlpha)
{
    if (!path || !argb || width <= 0 || height <= 0)
        return -1;
    // The surface borrows the caller's pixels and only reads them, which is why the const_cast is
    // sound and freeing the surface leaves them alone. RGB888 is also 32 bits a pixel in SDL, with
    // the top byte ignored.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32, width * 4,
                                           withAlpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888);
    if (!surface)
        return -1;
    SDL_Surface* written = withAlpha ? surface : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_BGR24, 0);
    int result = written ? SDL_SaveBMP(written, HJKHostPath(path).c_str()) : -1;
    if (written && written != surface)
        SDL_FreeSurface(written);
    SDL_FreeSurface(surface);
    return result == 0 ? 0 : -1;
}

namespace {

// The encoder's state: what libpng's error jump frees belongs to this record on the heap.
struct PngTarget {
    std::vector<uint8_t>* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t> row;
    ~PngTarget() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// libpng delivers the file in consecutive pieces; appending them in order builds it up.
void PngWrite(png_structp png, png_bytep data, png_size_t length)
{
    std::vector<uint8_t>* file = static_cast<PngTarget*>(png_get_io_ptr(png))->file;
    file->insert(file->end(), data, data + length);
}

// Nothing is buffered here, but the function is needed: given none, libpng would use its own,
// which treats the I/O pointer as a FILE.
void PngFlush(png_structp) {}

}  // namespace

int HJKEncodePng(int width, int height, const uint32_t* argb, std::vector<uint8_t>& file)
{
    if (width <= 0 || height <= 0 || width > HJK_IMAGE_MAX_SIDE || height > HJK_IMAGE_MAX_SIDE || !argb)
        return -1;
    std::unique_ptr<PngTarget> target(new (std::nothrow) PngTarget);
    if (!target)
        return -1;
    // From here on a failure can leave the vector empty or holding part of a file, so its contents
    // count only when 0 is returned.
    file.clear();
    target->file = &file;
    target->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    target->info = target->png ? png_create_info_struct(target->png) : nullptr;
    if (!target->info)
        return -1;
    png_structp png = target->png;
    try {
        // Allocated before setjmp, so no allocation of this function lies between it and a jump.
        target->row.resize(static_cast<size_t>(width) * 3);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    if (setjmp(png_jmpbuf(png)))
        return -1;
    png_set_write_fn(png, target.get(), PngWrite, PngFlush);
    png_set_IHDR(png, target->info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, target->info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* source = argb + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            // 0xFF102030 is written as the bytes 10 20 30; the casts cut off the higher channels.
            target->row[x * 3] = static_cast<uint8_t>(source[x] >> 16);
            target->row[x * 3 + 1] = static_cast<uint8_t>(source[x] >> 8);
            target->row[x * 3 + 2] = static_cast<uint8_t>(source[x]);
        }
        png_write_row(png, target->row.data());
    }
    png_write_end(png, nullptr);
    return 0;
}

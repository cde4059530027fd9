// The device on SDL's renderer: creation, render and sampler states, textures and render targets.
// The draw path is in HJKRenderDeviceDraw.cpp, the software back end's corrections in
// HJKRenderDeviceSoftware.cpp, the back buffer and its presentation in HJKRenderDevicePresent.cpp.

#include "graphics/HJKRenderDevice.h"

#include "graphics/HJKRenderDeviceDraw.h"

#include <SDL.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

// Runs a 2D device on SDL's renderer: chooses and creates the renderer, keeps the drawing states,
// and makes, fills, reads and releases textures. A texture has a copy of its texels in memory;
// version counts its changes and pixelsVersion tells which version the copy holds, so ReadTexture
// asks the renderer only after drawing. DerivedTexture caches altered versions by key and version.
// Draws wait in a batch, so updates, read-backs and target changes call Flush first. Create has to
// succeed before textures can be made.
static_assert(sizeof(HJKVertex) == 28, "vertex layout");

const HJKMatrix kHJKIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

CHJKRenderDevice::CHJKRenderDevice()
{
    for (HJKMatrix& m : transforms)
        m = kHJKIdentity;
}

CHJKRenderDevice::~CHJKRenderDevice()
{
    Destroy();
}

namespace {

// The name of the OpenGL implementation behind the current context ("" without one): the renderer's
// context is current once an OpenGL renderer has been made.
const char* OpenGLRendererName()
{
    using GetString = const unsigned char* (*)(unsigned int);
    // Looked up at run time, so nothing here links against an OpenGL library.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned int kGLRenderer = 0x1F01;  // GL_RENDERER
    const unsigned char* name = (SDL_GL_GetCurrentContext() && getString) ? getString(kGLRenderer) : nullptr;
    return name ? reinterpret_cast<const char*>(name) : "";
}

// Mesa's rasterisers that run on the processor: SDL's own software renderer draws the game's picture
// for a fraction of their work.
bool SoftwareRasteriser(const char* name)
{
    // Looks for a part of the name, since the full string carries details: "llvmpipe (LLVM 15.0.6,
    // 256 bits)" matches. The comparison is case-sensitive.
    for (const char* known : {"llvmpipe", "softpipe", "swrast"}) {
        if (SDL_strstr(name, known))
            return true;
    }
    return false;
}

// The index of SDL's render driver called name, or -1.
int RenderDriverIndex(const char* name)
{
    // The index is the one SDL_CreateRenderer takes. Its -1 there means the first driver that fits
    // the flags, so a name that is not found falls back to SDL's pick.
    const int count = SDL_GetNumRenderDrivers();
    for (int i = 0; i < count; ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && SDL_strcmp(info.name, name) == 0)
            return i;
    }
    return -1;
}

}  // namespace

// Looks only at which device nodes exist below devFolder and opens none of them, so a node the
// user may not use still counts.
bool HJKGpuDevicePresent(const char* devFolder)
{
    const std::string folder = devFolder;
    for (const char* node : {"/nvidia0", "/nvidiactl", "/dxg"}) {
        if (access((folder + node).c_str(), F_OK) == 0)
            return true;
    }
    DIR* dri = opendir((folder + "/dri").c_str());
    if (!dri)
        return false;
    bool found = false;
    while (const dirent* entry = readdir(dri)) {
        // card0 and renderD128 count; other entries, such as the by-path folder, do not.
        if (SDL_strncmp(entry->d_name, "card", 4) == 0 || SDL_strncmp(entry->d_name, "renderD", 7) == 0)
            found = true;
    }
    closedir(dri);
    return found;
}

// Decides from its arguments in a fixed order: command line, SDL_RENDER_DRIVER, options file,
// missing GPU device, software OpenGL. With opengl in the options file and a driver hint set, the
// hint wins; the same choice on the command line beats the hint. glRenderer is empty as long as no
// renderer exists, and the last two cases then do not apply.
HJKRendererDecision HJKChooseRenderer(int choice, int source, const char* driverHint, bool gpuDevice,
                                      const char* glRenderer)
{
    HJKRendererDecision decision = {HJK_RENDERER_AUTO, ""};
    const bool hinted = driverHint && *driverHint;
    // Automatic is not a choice, even from the command line: it leaves the decision to the cases
    // below.
    const bool chosen = choice == HJK_RENDERER_SOFTWARE || choice == HJK_RENDERER_OPENGL;
    if (chosen && (source == HJK_RENDERER_FROM_COMMAND_LINE || !hinted)) {
        decision.renderer = choice;
        SDL_snprintf(decision.reason, sizeof decision.reason, " as the %s chooses",
                     source == HJK_RENDERER_FROM_COMMAND_LINE ? "command line" : "options file");
    } else if (hinted) {
        // The renderer stays automatic here because SDL reads the hint itself when it creates the
        // renderer.
        SDL_snprintf(decision.reason, sizeof decision.reason, " as SDL_RENDER_DRIVER=%s chooses", driverHint);
    } else if (!gpuDevice) {
        decision.renderer = HJK_RENDERER_SOFTWARE;
        SDL_snprintf(decision.reason, sizeof decision.reason,
                     ": no GPU device (/dev/dri, /dev/nvidia0, /dev/dxg), OpenGL would draw on the processor "
                     "(renderer = opengl in the options or SDL_RENDER_DRIVER=opengl takes it)");
    } else if (glRenderer && SoftwareRasteriser(glRenderer)) {
        decision.renderer = HJK_RENDERER_SOFTWARE;
        SDL_snprintf(decision.reason, sizeof decision.reason,
                     ": OpenGL draws with %s, a software rasteriser (renderer = opengl in the options or "
                     "SDL_RENDER_DRIVER=opengl keeps it)",
                     glRenderer);
    } else if (glRenderer && *glRenderer) {
        SDL_snprintf(decision.reason, sizeof decision.reason, ", OpenGL %s", glRenderer);
    }
    return decision;
}

// Only stores the choice, which the next Create reads; a renderer that already exists is not
// changed. A bad value leaves the earlier choice in place.
int CHJKRenderDevice::SetRendererChoice(int renderer, int source)
{
    if (renderer < 0 || renderer >= HJK_RENDERER_COUNT ||
        (source != HJK_RENDERER_FROM_OPTIONS && source != HJK_RENDERER_FROM_COMMAND_LINE))
        return -1;
    playerRenderer = renderer;
    playerSource = source;
    return 0;
}

// Makes the renderer in one or two passes. What OpenGL draws with is known only once its renderer
// exists, so an automatic choice is decided again afterwards, and a software rasteriser makes
// Create call itself with accelerated false. That call wants the software renderer outright and
// skips the second decision, so it goes no deeper.
int CHJKRenderDevice::Create(SDL_Window* window, bool accelerated)
{
    // A render-driver hint would otherwise switch batching off, which costs more than the frame itself.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool gpuDevice = HJKGpuDevicePresent("/dev");
    HJKRendererDecision decision = HJKChooseRenderer(playerRenderer, playerSource, driver, gpuDevice, "");
    // The draw module's second try is the software renderer whatever was chosen.
    const int wanted = accelerated ? decision.renderer : HJK_RENDERER_SOFTWARE;
    // The software renderer draws into the window's own framebuffer; left to itself SDL would present
    // that through an OpenGL texture and load a whole GL rasteriser (tens of megabytes) to do so.
    const bool nativeFramebuffer = wanted == HJK_RENDERER_SOFTWARE ||
                                   (wanted == HJK_RENDERER_AUTO && driver && SDL_strcasecmp(driver, "software") == 0);
    // Set before the renderer is created, because the software renderer takes the window's
    // surface, and SDL settles how that surface is shown when making it.
    if (nativeFramebuffer)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // -1 also when SDL has no OpenGL driver; the flags alone then decide.
    const int index = wanted == HJK_RENDERER_OPENGL ? RenderDriverIndex("opengl") : -1;
    const Uint32 flags = wanted == HJK_RENDERER_SOFTWARE ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
    renderer = SDL_CreateRenderer(window, index, flags);
    // OpenGL chosen but not to be had: SDL's own pick, said in the log line.
    if (!renderer && index >= 0)
        renderer = SDL_CreateRenderer(window, -1, flags);
    if (!renderer)
        return -1;
    SDL_RendererInfo info;
    const bool known = SDL_GetRendererInfo(renderer, &info) == 0;
    if (wanted == HJK_RENDERER_AUTO && !(driver && *driver)) {
        // Six characters match "opengl" and "opengles2" alike. Other drivers give an empty name,
        // which leaves the decision automatic.
        const char* rasteriser = known && SDL_strncmp(info.name, "opengl", 6) == 0 ? OpenGLRendererName() : "";
        decision = HJKChooseRenderer(playerRenderer, playerSource, driver, gpuDevice, rasteriser);
        if (decision.renderer == HJK_RENDERER_SOFTWARE) {
            // The reason outlives the renderer: the name belongs to its context.
            char reason[sizeof choice];
            SDL_snprintf(reason, sizeof reason, "renderer software%s", decision.reason);
            // SDL refuses a second renderer for a window that still has one, so the first must go
            // before Create runs again.
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
            const int made = Create(window, false);
            // The inner Create has written its own line into choice; the reason for giving up
            // OpenGL goes over it.
            SDL_strlcpy(choice, reason, sizeof choice);
            return made;
        }
    }
    SDL_snprintf(choice, sizeof choice, "renderer %s%s", known ? info.name : "?", decision.reason);
    // A renderer that cannot be queried is treated as a software one.
    software = !known || (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // Only SDL's software renderer draws into the window surface that the presenter puts.
    if (nativeFramebuffer && known && SDL_strcmp(info.name, "software") == 0)
        presenter = HJKCreateX11Presenter(window, true);
    SDL_Surface* shown = software ? SDL_GetWindowSurface(window) : nullptr;
    pictureFormat = shown ? shown->format->format : Uint32(SDL_PIXELFORMAT_ARGB8888);
    // A trial: SDL refuses a blend mode the renderer cannot do, and the result is kept for later.
    // The next line takes the mode off again.
    inverseColourSupported = SDL_SetRenderDrawBlendMode(renderer, HJKInverseColourMode()) == 0;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    return 0;
}

// Takes things down in reverse of their dependence: the textures go before the renderer, because
// SDL_DestroyRenderer frees its textures and destroying them afterwards would touch freed memory.
// For the same reason textures from CreateTexture, which are not released here, must be released
// by their owners first. The pointers freed here are cleared, so neither a second call nor a new
// Create meets old ones.
void CHJKRenderDevice::Destroy()
{
    // The window surface gets its own pixels back before the segment goes.
    EndDirect(false);
    ReleaseBackBuffer();
    presenter.reset();
    if (clipTexture)
        SDL_DestroyTexture(clipTexture);
    clipTexture = nullptr;
    if (cellSheet)
        SDL_DestroyTexture(cellSheet);
    cellSheet = nullptr;
    cellCopyCount = 0;
    if (renderer)
        SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    target = nullptr;
    targetBound = false;
}

const char* CHJKRenderDevice::RendererName() const
{
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0)
        return "";
    // The name points to SDL's own driver text, not into the local record, so it may be returned.
    return info.name;
}

bool CHJKRenderDevice::CanRenderToTexture() const
{
    return renderer && SDL_RenderTargetSupported(renderer);
}

// Stores the value for GetRenderState without checking whether it makes sense for the state.
// Unknown states are refused with -1 and change nothing.
int CHJKRenderDevice::SetRenderState(uint32_t state, uint32_t value)
{
    switch (state) {
    case HJK_RS_ALPHATESTENABLE:
        alphaTestEnable = value;
        return 0;
    case HJK_RS_ALPHAFUNC:
        alphaFunc = value;
        return 0;
    case HJK_RS_ALPHAREF:
        // Only the low byte is kept: 0x180 is stored, and read back, as 0x80.
        alphaRef = value & 0xFF;
        return 0;
    case HJK_RS_ALPHABLENDENABLE:
        alphaBlendEnable = value;
        return 0;
    case HJK_RS_SRCBLEND:
        srcBlend = value;
        return 0;
    case HJK_RS_DESTBLEND:
        destBlend = value;
        return 0;
    // A 2D picture of pre-transformed vertices: depth, culling and lighting are kept but change nothing.
    case HJK_RS_ZENABLE:
        zEnable = value;
        return 0;
    case HJK_RS_ZWRITEENABLE:
        zWriteEnable = value;
        return 0;
    case HJK_RS_ZFUNC:
        zFunc = value;
        return 0;
    case HJK_RS_CULLMODE:
        cullMode = value;
        return 0;
    case HJK_RS_LIGHTING:
        lighting = value;
        return 0;
    default:
        return -1;
    }
}

uint32_t CHJKRenderDevice::GetRenderState(uint32_t state) const
{
    switch (state) {
    case HJK_RS_ALPHATESTENABLE:
        return alphaTestEnable;
    case HJK_RS_ALPHAFUNC:
        return alphaFunc;
    case HJK_RS_ALPHAREF:
        return alphaRef;
    case HJK_RS_ALPHABLENDENABLE:
        return alphaBlendEnable;
    case HJK_RS_SRCBLEND:
        return srcBlend;
    case HJK_RS_DESTBLEND:
        return destBlend;
    case HJK_RS_ZENABLE:
        return zEnable;
    case HJK_RS_ZWRITEENABLE:
        return zWriteEnable;
    case HJK_RS_ZFUNC:
        return zFunc;
    case HJK_RS_CULLMODE:
        return cullMode;
    case HJK_RS_LIGHTING:
        return lighting;
    default:
        // An unknown state cannot be told from one whose value is 0.
        return 0;
    }
}

// Only the filters have an SDL counterpart (nearest or linear); address modes, border colour and mip
// filter are kept for GetSamplerState and otherwise ignored (one level, coordinates within 0..1).
int CHJKRenderDevice::SetSamplerState(int kind, uint32_t value)
{
    // kind indexes the array directly, so this check is its bounds check.
    if (kind < 0 || kind >= HJK_SAMP_COUNT)
        return -1;
    samplers[kind] = value;
    return 0;
}

uint32_t CHJKRenderDevice::GetSamplerState(int kind) const
{
    return (kind >= 0 && kind < HJK_SAMP_COUNT) ? samplers[kind] : 0;
}

void CHJKRenderDevice::SetTransform(int kind, const HJKMatrix& m)
{
    // A kind outside this range is ignored without a sign to the caller, as it would index past
    // the matrices.
    if (kind >= HJK_TRANSFORM_WORLD && kind <= HJK_TRANSFORM_PROJECTION)
        transforms[kind] = m;
}

// The longest side usable in both directions: limits of 16384 and 8192 give 8192. 0 means no
// renderer or no limit reported, as with SDL's software renderer, and must not be read as "no
// textures".
int CHJKRenderDevice::MaxTextureSide() const
{
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0)
        return 0;
    if (info.max_texture_width && info.max_texture_height)
        return std::min(info.max_texture_width, info.max_texture_height);
    return info.max_texture_width ? info.max_texture_width : info.max_texture_height;
}

// Returns a texture the caller gives back through ReleaseTexture, or null with the cause in
// *error. *error is reset at the start, so an old value does not survive a success.
HJKDeviceTexture* CHJKRenderDevice::CreateTexture(int width, int height, bool renderTarget, HJKTextureError* error)
{
    HJKTextureError dummy;
    HJKTextureError& err = error ? *error : dummy;
    err = HJK_TEXERR_NONE;
    SDL_RendererInfo info;
    if (!renderer || width <= 0 || height <= 0 || SDL_GetRendererInfo(renderer, &info) != 0) {
        err = HJK_TEXERR_INVALIDCALL;
        return nullptr;
    }
    // SDL reports 0 where it has no limit, so a zero limit is skipped.
    if ((info.max_texture_width && width > info.max_texture_width) ||
        (info.max_texture_height && height > info.max_texture_height)) {
        err = HJK_TEXERR_NOTAVAILABLE;
        return nullptr;
    }
    auto* texture = new (std::nothrow) HJKDeviceTexture;
    if (!texture) {
        err = HJK_TEXERR_OUTOFMEMORY;
        return nullptr;
    }
    // Static textures are filled by upload only; target access is what lets SDL draw into one and
    // ReadTexture read it back.
    texture->texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                          renderTarget ? SDL_TEXTUREACCESS_TARGET : SDL_TEXTUREACCESS_STATIC, width, height);
    if (!texture->texture) {
        delete texture;
        err = HJK_TEXERR_OUTOFVIDEOMEMORY;
        return nullptr;
    }
    texture->width = width;
    texture->height = height;
    texture->renderTarget = renderTarget;
    // Defined contents (transparent black) instead of whatever the memory held.
    texture->pixels.assign(static_cast<size_t>(width) * height, 0);
    if (SDL_UpdateTexture(texture->texture, nullptr, texture->pixels.data(), width * 4) != 0) {
        ReleaseTexture(texture);
        err = HJK_TEXERR_OUTOFVIDEOMEMORY;
        return nullptr;
    }
    // The copy and the SDL texture now hold the same zeros, so ReadTexture can answer from memory.
    texture->pixelsVersion = texture->version;
    return texture;
}

// Replaces the whole contents. pixels must hold width * height values without padding between
// rows.
int CHJKRenderDevice::UpdateTexture(HJKDeviceTexture* texture, const uint32_t* pixels)
{
    if (!texture || !pixels)
        return -1;
    // Draws still waiting were meant for the old texels and must go out before these are replaced.
    Flush();
    size_t count = static_cast<size_t>(texture->width) * texture->height;
    if (SDL_UpdateTexture(texture->texture, nullptr, pixels, texture->width * 4) != 0)
        return -1;
    // Reached only after a successful upload, so a failure leaves copy and version as they were.
    // Raising the version makes the derived textures stale.
    texture->pixels.assign(pixels, pixels + count);
    texture->version++;
    texture->pixelsVersion = texture->version;
    return 0;
}

// Replaces a rectangle that must lie wholly inside the texture; it is refused, not clipped. pixels
// holds w * h values, packed at the rectangle's own width.
int CHJKRenderDevice::UpdateTextureRect(HJKDeviceTexture* texture, int x, int y, int w, int h, const uint32_t* pixels)
{
    if (!texture || !pixels || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > texture->width || y + h > texture->height)
        return -1;
    Flush();
    // Keep the copy of the texels whole: bring it up to date first if the texture was drawn into.
    bool copyValid = ReadTexture(texture) != nullptr;
    SDL_Rect rect = {x, y, w, h};
    if (SDL_UpdateTexture(texture->texture, &rect, pixels, w * 4) != 0)
        return -1;
    // Raised even without a valid copy. pixelsVersion then stays behind, which keeps ReadTexture
    // from handing out old texels.
    texture->version++;
    if (copyValid) {
        // Source rows are w apart, target rows the texture's width: at x = 2, y = 3 in a texture 8
        // wide, the first row goes to index 3 * 8 + 2 = 26.
        for (int row = 0; row < h; ++row)
            memcpy(&texture->pixels[static_cast<size_t>(y + row) * texture->width + x],
                   pixels + static_cast<size_t>(row) * w, static_cast<size_t>(w) * 4);
        texture->pixelsVersion = texture->version;
    }
    return 0;
}

void CHJKRenderDevice::ReleaseTexture(HJKDeviceTexture* texture)
{
    if (!texture)
        return;
    // Waiting draws may still use this texture, so they go out before it is destroyed.
    Flush();
    // Goes back to the picture; otherwise target would point at a deleted record.
    if (target == texture)
        SetRenderTarget(nullptr);
    for (HJKDeviceTexture::Variant& v : texture->variants) {
        if (v.texture)
            SDL_DestroyTexture(v.texture);
    }
    // A texture made later at the same address starts at the same version.
    for (int i = 0; i < cellCopyCount; ++i) {
        if (cellCopies[i].texture == texture)
            cellCopies[i].texture = nullptr;
    }
    if (texture->texture)
        SDL_DestroyTexture(texture->texture);
    delete texture;
}

// Gives the current texels, reading them back only if the texture was drawn into since the last
// time. The pointer leads into the texture's own copy, so it is good only until the texture is
// next updated, read back or released. Null when the texels cannot be had.
const std::vector<uint32_t>* CHJKRenderDevice::ReadTexture(HJKDeviceTexture* texture)
{
    if (!texture)
        return nullptr;
    if (texture->pixelsVersion == texture->version)
        return &texture->pixels;
    // SDL reads pixels from render targets only, so a static texture with an outdated copy cannot
    // be recovered.
    if (!texture->renderTarget)
        return nullptr;
    Flush();
    texture->pixels.resize(static_cast<size_t>(texture->width) * texture->height);
    SDL_SetRenderTarget(renderer, texture->texture);
    int read =
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, texture->pixels.data(), texture->width * 4);
    // SDL's target is now this texture, whatever target says; clearing the flag makes BindTarget
    // set the right one again.
    targetBound = false;
    if (read != 0)
        return nullptr;
    // Only after a successful read, so a half-filled copy still counts as old.
    texture->pixelsVersion = texture->version;
    return &texture->pixels;
}

// Null means the back buffer's picture. Only the wish is recorded here; SDL hears of it in
// BindTarget. The flush comes before the change so that waiting draws land in the old target.
int CHJKRenderDevice::SetRenderTarget(HJKDeviceTexture* texture)
{
    if (texture && !texture->renderTarget)
        return -1;
    Flush();
    target = texture;
    targetBound = false;
    return 0;
}

// Tells SDL the target if it is not already set. ReadTexture and ReadBackBuffer move SDL's target
// and clear targetBound, so drawing has to pass through here first.
void CHJKRenderDevice::BindTarget()
{
    if (targetBound || !renderer)
        return;
    SDL_SetRenderTarget(renderer, target ? target->texture : PictureTarget());
    targetBound = true;
}

// Raising version without pixelsVersion marks the memory copy and the derived textures as out of
// date. The back buffer's picture has no such record, so nothing is counted for it.
void CHJKRenderDevice::MarkTargetChanged()
{
    if (target)
        target->version++;
}

// Copies the picture, even while a texture is the render target. width and height must not be
// null, and they are filled in even when the reading then fails with -1.
int CHJKRenderDevice::ReadBackBuffer(std::vector<uint32_t>& pixels, int* width, int* height)
{
    if (!renderer)
        return -1;
    Flush();
    *width = backBufferWidth;
    *height = backBufferHeight;
    pixels.resize(static_cast<size_t>(backBufferWidth) * backBufferHeight);
    SDL_SetRenderTarget(renderer, PictureTarget());
    int read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), backBufferWidth * 4);
    targetBound = false;
    return read == 0 ? 0 : -1;
}

// Returns the texture with each texel passed through HJKDerivedTexel for key, from the cache when
// the version still fits. If the texels cannot be read or no texture can be made, the plain
// texture is returned instead, so drawing goes on without the change.
SDL_Texture* CHJKRenderDevice::DerivedTexture(HJKDeviceTexture* texture, uint32_t key)
{
    HJKDeviceTexture::Variant* slot = nullptr;
    for (HJKDeviceTexture::Variant& v : texture->variants) {
        if (v.texture && v.key == key) {
            if (v.version == texture->version)
                return v.texture;
            // Same key but older contents: the SDL texture is refilled. Its size still fits, as
            // that depends only on the texture's size and the padding bit of the key.
            slot = &v;
            break;
        }
    }
    const std::vector<uint32_t>* source = ReadTexture(texture);
    if (!source)
        return texture->texture;
    // Padding adds one column and one row that repeat the last texel: 64 x 32 becomes 65 x 33, and
    // column 64 reads column 63 through the min below.
    const int pad = (key & kHJKVariantPadded) ? 1 : 0;
    const int width = texture->width + pad, height = texture->height + pad;
    if (!slot) {
        slot = &texture->variants[texture->nextVariant];
        // The slots are used in turn, 0, 1, 2, 3, 0, so a fifth key replaces the one made first,
        // however recently that was used.
        texture->nextVariant = (texture->nextVariant + 1) % 4;
        if (slot->texture)
            SDL_DestroyTexture(slot->texture);
        slot->texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
        // The slot now holds null, which the search above passes over, so its leftover key does no
        // harm.
        if (!slot->texture)
            return texture->texture;
    }
    std::vector<uint32_t> derived(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = source->data() + static_cast<size_t>(std::min(y, texture->height - 1)) * texture->width;
        for (int x = 0; x < width; ++x)
            derived[static_cast<size_t>(y) * width + x] = HJKDerivedTexel(row[std::min(x, texture->width - 1)], key);
    }
    // Draws waiting in the batch were made with the previous contents.
    Flush();
    SDL_UpdateTexture(slot->texture, nullptr, derived.data(), width * 4);
    slot->key = key;
    // Recorded so that the next change of the texture makes this variant stale.
    slot->version = texture->version;
    return slot->texture;
}

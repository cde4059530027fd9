/*
 * Turns calls made through the draw, renderer, font and device interfaces into text lines that a
 * test can compare. The recording overrides format their arguments and pass them to Record, which
 * appends to one shared list, so the order of calls is kept across the interfaces. Queries such as
 * GetTextureSize and HasTexture give fixed answers and leave no line. CallsStartingWith and Texts
 * read the list back by the shape of its lines, so changing a format string also changes what they
 * find. Nothing is drawn and no texture state is kept.
 */
#include "fakes/RecordingDraw.h"

#include <cstdarg>
#include <cstdio>

RecordingDraw::RecordingDraw()
{
    // Both pointers lead back to this object, so code that reaches the renderer or the font
    // through them lands in the same call list.
    Renderer2d = this;
    Font = this;
}

// Formats one line as printf does, appends it and returns 0, which many overrides pass on as their
// own result. Strings given for %s must be non-null and zero-terminated.
int RecordingDraw::Record(const char* format, ...)
{
    // Bounds the line: vsnprintf cuts anything past 511 characters and still ends it with a zero.
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    calls.push_back(line);
    return 0;
}

// Copies the matching lines in call order. Include the opening bracket to pick out one method:
// "CreateTexture" also finds CreateTextureBG and CreateTextureFromMemory, while "CreateTexture("
// finds neither.
std::vector<std::string> RecordingDraw::CallsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const std::string& call : calls) {
        // A line shorter than the prefix compares unequal, and an empty prefix matches every line.
        if (call.compare(0, prefix.size(), prefix) == 0)
            found.push_back(call);
    }
    return found;
}

// Recovers the texts from the recorded lines rather than from a list of their own. Print needs no
// case here, because it is recorded as a DrawText line.
std::vector<std::string> RecordingDraw::Texts() const
{
    std::vector<std::string> texts;
    for (const std::string& call : calls) {
        // 9 is the length of "DrawText(" with its bracket; the two must change together.
        if (call.compare(0, 9, "DrawText(") != 0)
            continue;
        // DrawText(font,x,y,"text")
        size_t open = call.find('"');
        // Searching from the end keeps quotes inside the text: DrawText(0,8,16,"say
        // "hi"",ffffffff) gives say "hi". A colour after the text does not disturb this, as its
        // hex digits hold no quote.
        size_t close = call.rfind('"');
        // An empty text has close one past open and is kept as an empty string. A line with a
        // single quote has both at the same place and is skipped.
        if (open != std::string::npos && close > open)
            texts.push_back(call.substr(open + 1, close - open - 1));
    }
    return texts;
}

int RecordingDraw::SetBackBufferSize(int width, int height)
{
    return Record("SetBackBufferSize(%d,%d)", width, height);
}
int RecordingDraw::SetFullScreen(bool on)
{
    // A bool reaches the format as an int, so the line reads 1 or 0.
    return Record("SetFullScreen(%d)", on);
}
int RecordingDraw::SwitchFullScreen(bool on)
{
    return Record("SwitchFullScreen(%d)", on);
}
int RecordingDraw::SetScaling(int mode)
{
    return Record("SetScaling(%d)", mode);
}
int RecordingDraw::SetRenderer(int renderer, int source)
{
    return Record("SetRenderer(%d,%d)", renderer, source);
}
int RecordingDraw::SetCustomSizeFullScreen(bool on)
{
    return Record("SetCustomSizeFullScreen(%d)", on);
}
int RecordingDraw::SetDepth32(bool on)
{
    return Record("SetDepth32(%d)", on);
}
int RecordingDraw::CreateTexture(int tex, int width, int height, uint32_t colourKey)
{
    // Padding to eight digits keeps leading zeros, so a key of 0xff is recorded as 000000ff and
    // must be looked for in that form.
    return Record("CreateTexture(%d,%d,%d,%08x)", tex, width, height, colourKey);
}
// The overloads share one name in the list; the arguments tell them apart. This one ends in two
// hex values, the next in one.
int RecordingDraw::CreateTexture(int tex, const char* file, uint32_t colourKey, uint32_t packKey)
{
    return Record("CreateTexture(%d,\"%s\",%08x,%08x)", tex, file, colourKey, packKey);
}
int RecordingDraw::CreateTexture(int tex, const char* file, uint32_t colourKey)
{
    return Record("CreateTexture(%d,\"%s\",%08x)", tex, file, colourKey);
}
int RecordingDraw::ReleaseTexture(int tex)
{
    return Record("ReleaseTexture(%d)", tex);
}
// Reports 0 by 0 for any slot, whatever size it was created with. Either pointer may be null.
int RecordingDraw::GetTextureSize(int tex, int* width, int* height)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    return 0;
}
int RecordingDraw::CreateTextureBG(int tex, const char* file, uint32_t colourKey)
{
    return Record("CreateTextureBG(%d,\"%s\",%08x)", tex, file, colourKey);
}
// Answers 0 at once, even just after CreateTextureBG, since no loading takes place here.
int RecordingDraw::IsTextureLoading(int)
{
    return 0;
}
// Answers 1 for any slot, including one never created or already released, because slots are not
// tracked.
int RecordingDraw::HasTexture(int)
{
    return 1;
}
int RecordingDraw::SetTextureColor(int tex, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3)
{
    return Record("SetTextureColor(%d,%08x,%08x,%08x,%08x)", tex, c0, c1, c2, c3);
}
int RecordingDraw::SetTextureColor(int tex, uint32_t colour)
{
    return Record("SetTextureColor(%d,%08x)", tex, colour);
}
int RecordingDraw::SetRenderState(uint32_t state, uint32_t value)
{
    return Record("SetRenderState(%u,%u)", state, value);
}
int RecordingDraw::SetBlendMode(uint32_t flags)
{
    return Record("SetBlendMode(%u)", flags);
}
int RecordingDraw::SaveBackBuffer(const char* file)
{
    return Record("SaveBackBuffer(\"%s\")", file);
}
int RecordingDraw::Clear()
{
    // Record's 0 is dropped here: callers of Clear get 1.
    Record("Clear()");
    return 1;
}
int RecordingDraw::SetClearColor(uint32_t argb)
{
    return Record("SetClearColor(%08x)", argb);
}
int RecordingDraw::ResetRenderTarget()
{
    return Record("ResetRenderTarget()");
}
int RecordingDraw::SetRenderTargetTexture(int tex)
{
    return Record("SetRenderTargetTexture(%d)", tex);
}
bool RecordingDraw::CanRenderToTexture()
{
    return true;
}
int RecordingDraw::SetDrawEnable(bool on)
{
    return Record("SetDrawEnable(%d)", on);
}
int RecordingDraw::SetBasePath(const char* dir)
{
    return Record("SetBasePath(\"%s\")", dir);
}
int RecordingDraw::SetSamplerState(int kind, uint32_t value)
{
    return Record("SetSamplerState(%d,%u)", kind, value);
}
int RecordingDraw::SaveTexture(int tex, const char* file)
{
    return Record("SaveTexture(%d,\"%s\")", tex, file);
}
int RecordingDraw::SetLoadFilter(uint32_t filter)
{
    return Record("SetLoadFilter(%u)", filter);
}
int RecordingDraw::SaveBackBuffer(const char* file, int backBuffer)
{
    return Record("SaveBackBuffer(\"%s\",%d)", file, backBuffer);
}
// The image pointer is left out of the line, as an address can differ from run to run.
int RecordingDraw::CreateTextureFromMemory(int tex, const void*, uint32_t colourKey)
{
    return Record("CreateTextureFromMemory(%d,%08x)", tex, colourKey);
}
IHJKRenderDevice* RecordingDraw::GetDevice()
{
    return &device;
}

// The "Device." prefix keeps these lines apart from the draw module's own SetRenderState, which
// takes the same arguments.
int RecordingDraw::RecordingDevice::SetRenderState(uint32_t state, uint32_t value)
{
    return owner.Record("Device.SetRenderState(%u,%u)", state, value);
}

int RecordingDraw::CopyRender(int tex, double x, double y, int sx, int sy, int w, int h, uint32_t flags)
{
    // %g drops trailing zeros, so x = 10.0 is recorded as 10 and 10.5 as 10.5; it keeps six
    // significant digits.
    return Record("CopyRender(%d,%g,%g,%d,%d,%d,%d,%u)", tex, x, y, sx, sy, w, h, flags);
}
int RecordingDraw::CopyRenderC(int tex, int x, int y, int sx, int sy, int w, int h, uint32_t flags)
{
    return Record("CopyRenderC(%d,%d,%d,%d,%d,%d,%d,%u)", tex, x, y, sx, sy, w, h, flags);
}
int RecordingDraw::StretchRender(int tex, int x, int y, int dw, int dh, int sx, int sy, int sw, int sh, uint32_t flags)
{
    return Record("StretchRender(%d,%d,%d,%d,%d,%d,%d,%d,%d,%u)", tex, x, y, dw, dh, sx, sy, sw, sh, flags);
}
int RecordingDraw::StretchRenderC(int tex, int x, int y, int dw, int dh, int sx, int sy, int sw, int sh, uint32_t flags)
{
    return Record("StretchRenderC(%d,%d,%d,%d,%d,%d,%d,%d,%d,%u)", tex, x, y, dw, dh, sx, sy, sw, sh, flags);
}
int RecordingDraw::RotateRenderC(int tex, int x, int y, int dw, int dh, int sx, int sy, int sw, int sh, double angle,
                                 uint32_t flags)
{
    // The angle has a fixed six decimals: 0 is recorded as 0.000000 and 1.5 as 1.500000.
    return Record("RotateRenderC(%d,%d,%d,%d,%d,%d,%d,%d,%d,%.6f,%u)", tex, x, y, dw, dh, sx, sy, sw, sh, angle, flags);
}
// The matrix does not appear in the line, so two calls that differ only in it record the same
// text.
int RecordingDraw::RenderWithMatrix(int tex, int sx, int sy, int sw, int sh, const HJKMatrix&, uint32_t flags)
{
    return Record("RenderWithMatrix(%d,%d,%d,%d,%d,%u)", tex, sx, sy, sw, sh, flags);
}
int RecordingDraw::BeginVertices()
{
    return Record("BeginVertices()");
}
int RecordingDraw::BeginVertices(int tex)
{
    return Record("BeginVertices(%d)", tex);
}
int RecordingDraw::AddVertex(int x, int y, uint32_t colour)
{
    return Record("AddVertex(%d,%d,%08x)", x, y, colour);
}
int RecordingDraw::AddVertex(int x, int y, int u, int v, uint32_t colour)
{
    return Record("AddVertex(%d,%d,%d,%d,%08x)", x, y, u, v, colour);
}
// Carries no vertices itself: a test finds them in the AddVertex lines recorded before it.
int RecordingDraw::DrawTriangleList()
{
    return Record("DrawTriangleList()");
}
int RecordingDraw::FillRect(int x, int y, int w, int h, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3)
{
    return Record("FillRect(%d,%d,%d,%d,%08x,%08x,%08x,%08x)", x, y, w, h, c0, c1, c2, c3);
}
int RecordingDraw::FillRect(int x, int y, int w, int h, uint32_t colour)
{
    return Record("FillRect(%d,%d,%d,%d,%08x)", x, y, w, h, colour);
}
int RecordingDraw::FillRectC(int x, int y, int w, int h, uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3)
{
    return Record("FillRectC(%d,%d,%d,%d,%08x,%08x,%08x,%08x)", x, y, w, h, c0, c1, c2, c3);
}
int RecordingDraw::FillRectC(int x, int y, int w, int h, uint32_t colour)
{
    return Record("FillRectC(%d,%d,%d,%d,%08x)", x, y, w, h, colour);
}
int RecordingDraw::DrawLine(int x1, int y1, int x2, int y2, int width, uint32_t c0, uint32_t c1, uint32_t c2,
                            uint32_t c3)
{
    return Record("DrawLine(%d,%d,%d,%d,%d,%08x,%08x,%08x,%08x)", x1, y1, x2, y2, width, c0, c1, c2, c3);
}
int RecordingDraw::DrawLine(int x1, int y1, int x2, int y2, int width, uint32_t colour)
{
    return Record("DrawLine(%d,%d,%d,%d,%d,%08x)", x1, y1, x2, y2, width, colour);
}
int RecordingDraw::DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t c1, uint32_t c2, uint32_t c3)
{
    return Record("DrawTriangle(%d,%d,%d,%d,%d,%d,%08x,%08x,%08x)", x1, y1, x2, y2, x3, y3, c1, c2, c3);
}
int RecordingDraw::DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint32_t colour)
{
    return Record("DrawTriangle(%d,%d,%d,%d,%d,%d,%08x)", x1, y1, x2, y2, x3, y3, colour);
}

int RecordingDraw::DrawText(int font, int x, int y, const char* text)
{
    // Texts relies on this layout, with the text between the line's first and last quotes.
    Record("DrawText(%d,%d,%d,\"%s\")", font, x, y, text);
    return 1;
}
// Returns Record's 0, whereas the overload without a colour returns 1.
int RecordingDraw::DrawText(int font, int x, int y, const char* text, uint32_t colour)
{
    return Record("DrawText(%d,%d,%d,\"%s\",%08x)", font, x, y, text, colour);
}
// Expands the format first and then goes through DrawText, so the list shows the finished text and
// the result is 1. The text is cut at 255 characters.
int RecordingDraw::Print(int font, int x, int y, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return DrawText(font, x, y, text);
}
void RecordingDraw::SetColor(int font, uint32_t argb)
{
    // Colours are kept for fonts 0 to 31 only. A number outside that range leaves the array alone
    // but is still recorded below.
    if (font >= 0 && font < 32)
        fontColors[font] = argb;
    Record("SetColor(%d,%08x)", font, argb);
}
int RecordingDraw::SetFontName(int font, const char* face)
{
    return Record("SetFontName(%d,\"%s\")", font, face);
}
int RecordingDraw::ChangeFont(uint32_t, uint32_t, uint32_t, uint32_t)
{
    // The four arguments are ignored. The fixed word keeps this line distinct from ChangeFont with
    // a font number.
    return Record("ChangeFont(obsolete)");
}
// Gives an empty name whatever SetFontName was told, and leaves no line.
const char* RecordingDraw::GetFontName(int)
{
    return "";
}
int RecordingDraw::SetFontSize(int font, int height, int width)
{
    return Record("SetFontSize(%d,%d,%d)", font, height, width);
}
int RecordingDraw::ChangeFont(int font)
{
    return Record("ChangeFont(%d)", font);
}
int RecordingDraw::ResetFont(int font)
{
    return Record("ResetFont(%d)", font);
}
int RecordingDraw::SetDrawArea(int width, int height)
{
    return Record("SetDrawArea(%d,%d)", width, height);
}
int RecordingDraw::BeginText(int font)
{
    return Record("BeginText(%d)", font);
}
int RecordingDraw::EndText(int font)
{
    return Record("EndText(%d)", font);
}
int RecordingDraw::EnableFont(int font)
{
    Record("EnableFont(%d)", font);
    return 1;
}
int RecordingDraw::DisableFont(int font)
{
    Record("DisableFont(%d)", font);
    return 1;
}
int RecordingDraw::SetFontStyle(int font, uint32_t flags)
{
    return Record("SetFontStyle(%d,%08x)", font, flags);
}

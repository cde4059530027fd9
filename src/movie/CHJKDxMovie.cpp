// The movie module: loads and controls one movie, shows its pictures through the draw module's
// present overlay and its sound through the sound module's mixer.

#include "movie/CHJKDxMovie.h"

#include "app/HJKFile.h"
#include "app/IHJKAppWindow.h"
#include "graphics/CHJKDxDraw.h"
#include "movie/CHJKMoviePlayer.h"
#include "sound/CHJKWinDirectSound7.h"

#include <cstring>
#include <new>

namespace {

// Drives one movie through four states: 0 nothing loaded, 1 loaded or stopped, 2 playing, 3
// paused. Load hooks the draw module's overlay, attaches the player to the mixer and opens the
// file; Play, Pause, Resume and Stop then start or halt the player's clock. At each present the
// overlay calls DrawVideo, which fetches the due picture, and BeginFrame stops a movie that has
// ended. SecondInitialize creates the player and must come before Load; Release deletes it again.
const size_t kPathSize = 260;
const size_t kWideNameSize = 100;  // UTF-16 units of a movie's path, terminator included

// Movie paths are UTF-8 and, as UTF-16, must fit in kWideNameSize units with the terminator.
bool IsUtf8NameWithinLimit(const char* text)
{
    size_t units = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned lead = *p++;
        int extra;
        uint32_t code;
        if (lead < 0x80) {
            extra = 0;
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            // Leads 0xC0 and 0xC1 are left out because they could only begin overlong two-byte
            // forms.
            extra = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        for (int i = 0; i < extra; ++i) {
            // The terminating zero fails this test too, so a sequence cut off at the end of the
            // text is not read past.
            if ((*p & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (*p++ & 0x3F);
        }
        bool overlong = (extra == 2 && code < 0x800) || (extra == 3 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        // Code points from 0x10000 up take a surrogate pair in UTF-16.
        units += code >= 0x10000 ? 2 : 1;
    }
    // 99 units pass, since the terminator makes 100; 100 units are refused.
    return units + 1 <= kWideNameSize;
}

}  // namespace

CHJKDxMovie::CHJKDxMovie(IHJKFrameClock& clock) : clock(clock) {}

CHJKDxMovie::~CHJKDxMovie()
{
    StopAndRelease();
    // In state 0 nothing was released above, yet SecondInitialize may have made a player; after a
    // Release this is null.
    delete graph;
}

bool CHJKDxMovie::Initialize(IHJKApp* application)
{
    app = HJKAppWindowOf(application);
    RefreshWindow();
    return true;
}

bool CHJKDxMovie::SecondInitialize()
{
    // An existing player is kept, because the mixer may hold a pointer to it.
    if (!graph)
        graph = new (std::nothrow) CHJKMoviePlayer(clock);
    if (!graph) {
        Log(HJK_LOG_LIB_ERROR, "CHJKDxMovie::SecondInitialize|:CoCreateInstance Failed.");
        return false;
    }
    Log(HJK_LOG_LIB_INFO, "CHJKDxMovie::SecondInitialize|:Succeeded");
    return true;
}

bool CHJKDxMovie::Finalize()
{
    Log(HJK_LOG_LIB_INFO, "CHJKDxMovie::Finalize|:Begin");
    StopAndRelease();
    Log(HJK_LOG_LIB_INFO, "CHJKDxMovie::Finalize|:Succeeded");
    return true;
}

// The end of the movie, or of what could be read of it, stops playback.
bool CHJKDxMovie::BeginFrame()
{
    // A missing player counts as ended, so playback cannot hang in state 2 or 3.
    if ((state == 2 || state == 3) && (!graph || graph->HasEnded()))
        Stop();
    return true;
}

bool CHJKDxMovie::EndFrame()
{
    return true;
}

int CHJKDxMovie::Load(const char* file, long* width, long* height)
{
    Log(HJK_LOG_LIB_INFO, "CHJKDxMovie::Load|: Begin");
    if (state == 2 || state == 3)
        Stop();

    RefreshWindow();
    if (!window)
        Log(HJK_LOG_LIB_ERROR, "CHJKDxMovie::FirstInitialize|:SetProp Error");

    if (InstallHook())
        Log(HJK_LOG_LIB_INFO, "|: SetWindowsHookEx Done");
    else
        Log(HJK_LOG_LIB_ERROR, "|: SetWindowsHookEx Failed");
    // Must precede OpenMovie, which asks the attached mixer for its rate.
    AttachSound();

    if (OpenMovie(file) == 0)
        Log(HJK_LOG_LIB_INFO, "|: RenderFile Succeeded");
    else
        Log(HJK_LOG_LIB_ERROR, "CHJKDxMovie::Load|: RenderFile Failed");

    if (!window)
        Log(HJK_LOG_LIB_ERROR, "CHJKDxMovie::Load|: put_Owner Failed");

    int videoWidth = graph ? graph->GetWidth() : 0;
    int videoHeight = graph ? graph->GetHeight() : 0;
    videoWindow.Reset(videoWidth, videoHeight);
    if (width)
        *width = videoWidth;
    if (height)
        *height = videoHeight;

    state = 1;
    Log(HJK_LOG_LIB_INFO, "CHJKDxMovie::Load|:Succeeded");
    return 0;
}

int CHJKDxMovie::OpenMovie(const char* file)
{
    if (!graph)
        return -1;
    // The old movie is closed even when the new name is then refused.
    graph->Close();
    if (!file)
        return -1;
    char path[kPathSize];
    int length = snprintf(path, sizeof path, "%s%s", directory, file);
    // snprintf returns the length it needed, so 260 or more means the path was cut; it is refused
    // rather than opened shortened.
    if (length < 0 || static_cast<size_t>(length) >= sizeof path || !IsUtf8NameWithinLimit(path))
        return -1;
    // The sound is resampled to this rate, and the player mixes nothing when asked for another.
    int rate = mixer ? mixer->GetRate() : CHJKMixer::kOutputRate;
    return graph->Open(HJKHostPath(path).c_str(), rate);
}

int CHJKDxMovie::Play(int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight)
{
    if (state == 0)
        return 0;
    Log(HJK_LOG_LIB_INFO, "CHJKDxMovie::Play|:Begin");
    RefreshWindow();
    videoWindow.SetWindowPosition(x, y, width, height);
    videoWindow.SetSourcePosition(srcX, srcY, srcWidth, srcHeight);
    videoWindow.SetVisible(true);
    if (graph)
        graph->Run();
    state = 2;
    Log(HJK_LOG_LIB_INFO, "CHJKDxMovie::Play|:Succeeded");
    return 0;
}

// Halts the clock where it stands without rewinding, so a later Play goes on from there unless
// SetPosition moves it.
int CHJKDxMovie::Stop()
{
    if (state == 0)
        return 0;
    state = 1;
    if (graph)
        graph->Halt();
    videoWindow.SetVisible(false);
    return 0;
}

int CHJKDxMovie::Pause()
{
    if (state != 2)
        return 0;
    if (graph)
        graph->Halt();
    state = 3;
    return 0;
}

int CHJKDxMovie::Resume()
{
    if (state != 3)
        return 0;
    if (graph)
        graph->Run();
    state = 2;
    return 0;
}

// The position is in units of 100 ns: 10000000 is one second.
int CHJKDxMovie::SetPosition(int64_t position)
{
    if (state == 0 || !graph)
        return 0;
    // Seeking moves the clock whether it runs or not: playing goes on from there, paused stays paused.
    graph->Seek(position);
    return 0;
}

int CHJKDxMovie::GetState()
{
    return state;
}

int CHJKDxMovie::SetDirectory(const char* path)
{
    // A path that does not fit is refused rather than cut: the old directory stays.
    if (!path || strlen(path) >= sizeof directory)
        return -1;
    strcpy(directory, path);
    return 0;
}

void CHJKDxMovie::DrawVideo(SDL_Renderer* renderer)
{
    bool shown = (state == 2 || state == 3) && graph;
    // Outside playing and paused no picture is passed on.
    videoWindow.Draw(renderer, shown ? graph->UpdateShownFrame() : nullptr);
}

bool CHJKDxMovie::InstallHook()
{
    if (hook)
        return true;
    CHJKDxDraw* draw = dynamic_cast<CHJKDxDraw*>(Peer(HJK_MODULE_DRAW));
    if (!draw)
        return false;
    // The callback keeps a pointer to this object, so RemoveHook must clear it before the object
    // goes.
    draw->SetPresentOverlay([this](SDL_Renderer* renderer) { DrawVideo(renderer); });
    hook = true;
    return true;
}

void CHJKDxMovie::AttachSound()
{
    CHJKWinDirectSound7* sound = dynamic_cast<CHJKWinDirectSound7*>(Peer(HJK_MODULE_SOUND));
    if (mixer || !sound || !graph)
        return;
    // Set only after a successful attach, so RemoveHook detaches only what was attached.
    if (sound->GetMixer()->AttachSource(graph) == 0)
        mixer = sound->GetMixer();
}

void CHJKDxMovie::RemoveHook()
{
    if (mixer && graph)
        mixer->DetachSource(graph);
    mixer = nullptr;
    if (!hook)
        return;
    if (CHJKDxDraw* draw = dynamic_cast<CHJKDxDraw*>(Peer(HJK_MODULE_DRAW)))
        draw->SetPresentOverlay(nullptr);
    hook = false;
}

IHJKModule* CHJKDxMovie::Peer(int kind)
{
    return app ? app->GetModule(kind) : nullptr;
}

void CHJKDxMovie::RefreshWindow()
{
    window = app ? app->GetWindowHandle() : nullptr;
}

// Stop brings states 2 and 3 to 1, which then leads into Release; state 0 does nothing.
void CHJKDxMovie::StopAndRelease()
{
    if (state == 2 || state == 3)
        Stop();
    if (state == 1)
        Release();
}

// Only from state 1: the hook goes, the player and its file are given back.
void CHJKDxMovie::Release()
{
    // Has to come first: the mixer and the overlay would otherwise still reach the player deleted
    // below.
    RemoveHook();
    if (graph)
        graph->Close();
    videoWindow.ReleaseTexture(window);
    delete graph;
    graph = nullptr;
    state = 0;
}

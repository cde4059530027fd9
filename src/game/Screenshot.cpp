// F12: the game's picture as a PNG in the player's pictures folder ("Veltorix" in it), named by the
// date and time, and a line at the top of the screen for two seconds that says where it went. The
// picture is taken at the end of the frame, before the line is drawn over it.
#include "game/Screenshot.h"

#include "app/HJKFolders.h"
#include "content/Game.h"
#include "content/GameLog.h"
#include "content/Language.h"
#include "content/Stage.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

const int kNoticeFrames = 120;
int noticeFrames = 0;
bool lastSaved = false;
char lastPath[512];  // kept for the note, so that drawing it reads no file and allocates nothing

// "veltorix-2026-12-19_20-45-12.png", with "-2", "-3"... when that second already has one.
std::string FreeName(const std::string& folder)
{
    time_t now = time(nullptr);
    struct tm local;
    char stamp[32];
    if (!localtime_r(&now, &local) || strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local) == 0)
        snprintf(stamp, sizeof stamp, "%lld", static_cast<long long>(now));
    for (int number = 1; number < 100; ++number) {
        char name[64];
        if (number == 1)
            snprintf(name, sizeof name, "veltorix-%s.png", stamp);
        else
            snprintf(name, sizeof name, "veltorix-%s-%d.png", stamp, number);
        struct stat info;
        if (lstat((folder + "/" + name).c_str(), &info) != 0)
            return name;
    }
    return "";
}

void TakeScreenshot()
{
    std::string folder = ScreenshotFolder();
    std::string name = FreeName(folder);
    lastSaved = false;
    snprintf(lastPath, sizeof lastPath, "%s/%s", folder.c_str(), name.c_str());
    if (HJKMakeFolder(folder) != 0 || name.empty()) {
        GameLog(HJK_LOG_ERROR, "Screenshot", "%s could not be made", folder.c_str());
    } else {
        std::string path = folder + "/" + name;
        lastSaved = drawModule->SaveBackBufferPng(path.c_str()) == 0;
        if (lastSaved)
            GameLog(HJK_LOG_INFO, "Screenshot", "%s written", path.c_str());
    }
    noticeFrames = kNoticeFrames;
}

void DrawNotice()
{
    char line[160];
    if (lastSaved)
        snprintf(line, sizeof line, Tr("スクリーンショット：%s"), lastPath);
    else
        snprintf(line, sizeof line, "%s", Tr("スクリーンショットを保存できませんでした"));
    drawModule->Renderer2d->FillRect(0, 0, 640, 22, backColor);
    IHJKFont* fonts = drawModule->Font;
    fonts->BeginText(FONT_SMALL);
    fonts->Print(FONT_SMALL, 6, 4, "%s", line);
    fonts->EndText(FONT_SMALL);
}

}  // namespace

std::string ScreenshotFolder()
{
    return HJKPicturesFolder() + "/Veltorix";
}

void ScreenshotFrame()
{
    if (inputModule->GetKey(HJK_KEY_F12) == 1)
        TakeScreenshot();
    if (noticeFrames > 0) {
        noticeFrames -= 1;
        DrawNotice();
    }
}

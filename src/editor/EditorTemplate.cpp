// A new stage folder made from the editor's template: a short open map with a floor, one enemy and
// the boss, the default enemy values and rules, and a script that steers every kind and the boss.
#include "app/HJKFile.h"
#include "editor/Editor.h"
#include "editor/EditorText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Builds a starter stage on disk. MakeStageFromTemplate creates the folder, takes a title from its
// name and prepares the text of five files before it writes the first. The map text comes from a
// shared grid that is filled anew and turned into text by GeneratedStageText, while the other
// texts are constants or short strings. A failure part way removes the files already written and
// then the folder, and reports one line to the caller's stream.
enum {
    TEMPLATE_COLUMNS = 300,
    TEMPLATE_SECTION1 = 100,
    TEMPLATE_SECTION2 = 200,
    TEMPLATE_FLOOR_ROW = 14,
    TEMPLATE_FLOOR_CODE = 4,     // the first ground tile
    TEMPLATE_ENEMY_COLUMN = 40,  // past the first screen, where markers start to appear
    TEMPLATE_BOSS_COLUMN = 280,
    TEMPLATE_MARKER_ROW = 7,
};

// Each row has the nine fields of the header: a name, five values and three unused zeros. A column
// added to one line has to be added to all of them.
const char kEditCsv[] = "row,life,speed,shotSpeed,shotInterval,itemWeight,unused,unused,unused\n"
                        "drone,100,100,100,100,100,0,0,0\n"
                        "dart,100,100,100,100,100,0,0,0\n"
                        "turret,100,100,100,100,100,0,0,0\n"
                        "carrier,100,100,100,100,100,0,0,0\n"
                        "boss section 0,100,100,100,100,100,0,0,0\n"
                        "boss section 1,100,100,100,100,100,0,0,0\n"
                        "boss section 2,100,100,100,100,100,0,0,0\n"
                        "section 1,100,100,100,100,100,0,0,0\n"
                        "section 2,100,100,100,100,100,0,0,0\n";

// Holds only a comment line, so no rule is changed. It must not become empty, because
// MakeStageFromTemplate treats empty content as a failed file.
const char kRules[] =
    "# Stage rules: the game's defaults. One \"name value\" line each changes one (docs/stages.md).\n";

// The raw literal ends at the first closing parenthesis followed by a double quote, so the script
// must not contain that pair. AimEvery keeps its period at 1 or more so that the modulo is never
// by zero: a shot interval of 10 with times 12 gives a shot every 120 frames. Enemy2 uses its
// parameter as a landed flag, set to 1 on the first ground hit.
const char kScript[] = R"(-- Enemy behaviour of a new stage: a starting point to change.
-- The game calls EnemyN(id, age) for every enemy of kind N each frame and BossN(id, age) for the
-- boss met in stage section N; it moves each enemy by its speed after the call.
-- Only locals and functions are defined at load time: the game's functions exist from the first call.

local PI = math.pi

-- An aimed bullet every `times` shot intervals of this enemy (shorter under harder rules).
local function AimEvery(id, age, times, factor)
  local period = math.max(1, math.floor(GetShotInterval(id) * times))
  if age % period == 0 then SetShot(id, GetHomingDegree(id), factor) end
end

-- Kind 0, drone: a slow wave; it shoots from section 1 on.
function Enemy0(id, age)
  SetSpeedY(id, math.sin(age / 30) * 0.8)
  if GetStage() >= 1 then AimEvery(id, age, 12, 1) end
end

-- Kind 1, dart: straight on, one shot when it has come in.
function Enemy1(id, age)
  if age == 30 then SetShot(id, GetHomingDegree(id), 1.2) end
end

-- Kind 2, turret: falls until it stands on ground, then rides along with the map.
function Enemy2(id, age)
  SetSpeedX(id, -GetStageSpeed())
  if GetParam(id) == 1 then
    AimEvery(id, age, 8, 0.9)
  elseif CheckGroundHit(id) == 1 then
    SetSpeedY(id, 0)
    SetParam(id, 1)
  else
    SetSpeedY(id, 2)
  end
end

-- Kind 3, carrier: slow; drops one drone on its way.
function Enemy3(id, age)
  if age == 60 then SetEnemy(GetEnemyX(id), GetEnemyY(id) + 20, 0) end
end

-- The boss: sways up and down and aims; in section 2 it adds a ring of eight bullets.
local function Boss(id, age, ring)
  SetSpeedY(id, math.cos(age / 50))
  AimEvery(id, age, 5, 1)
  if ring and age % 90 == 0 then
    for k = 0, 7 do SetShot(id, k * PI / 4, 0.7) end
  end
end

function Boss0(id, age) Boss(id, age, false) end
function Boss1(id, age) Boss(id, age, false) end
function Boss2(id, age) Boss(id, age, true) end
)";

// Shared by every call, so two calls must not overlap. Columns from TEMPLATE_COLUMNS on are never
// written and keep their initial zeros.
int32_t templateRows[MAP_ROWS][MAP_COLUMNS];

// The folder's last name, as a title: only printable ASCII is kept, so that info.txt stays one line.
std::string TitleOf(const std::string& folder)
{
    std::string name = folder;
    // Without this "stages/new/" would give an empty name; a lone "/" is kept here and becomes
    // empty below.
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    std::string title;
    // Works byte by byte, so a three-byte UTF-8 character becomes three underscores.
    for (char c : name)
        title += c >= 0x20 && c < 0x7F ? c : '_';
    return title.empty() ? "New stage" : title;
}

std::string TemplateMapText(const std::string& title)
{
    for (int r = 0; r < MAP_ROWS; ++r) {
        for (int c = 0; c < TEMPLATE_COLUMNS; ++c)
            templateRows[r][c] = r == TEMPLATE_FLOOR_ROW ? TEMPLATE_FLOOR_CODE : 0;
    }
    // Markers go in after the fill, which would otherwise overwrite them with 0.
    templateRows[TEMPLATE_MARKER_ROW][TEMPLATE_ENEMY_COLUMN] = TILE_ENEMY_FIRST;
    templateRows[TEMPLATE_MARKER_ROW][TEMPLATE_BOSS_COLUMN] = TILE_BOSS;
    // The sections start at columns 100 and 200, so the boss marker at 280 lies in section 2.
    StageMapHeader header = {TEMPLATE_COLUMNS, TEMPLATE_SECTION1, TEMPLATE_SECTION2};
    std::string text;
    // The empty string signals failure; the caller checks for it before writing.
    if (!GeneratedStageText(header, templateRows, &text))
        return std::string();
    return "# " + title + ": made from the editor's template.\n" + text;
}

}  // namespace

int MakeStageFromTemplate(const char* folder, FILE* errors)
{
    std::string base = folder;
    // An existing folder is refused, so the cleanup below can only remove files this call made.
    if (mkdir(folder, 0755) != 0) {
        fprintf(errors, "%s: %s\n", folder, errno == EEXIST ? "already exists" : strerror(errno));
        return -1;
    }
    // mkdir's mode passes through the umask; the folder is meant to be 0755 whatever it is.
    chmod(folder, 0755);
    std::string title = TitleOf(base);
    std::string info = "title = " + title + "\nauthor = \ndescription = A new stage.\nversion = 1\n";
    const std::string files[][2] = {
        {"stage.txt", TemplateMapText(title)},
        {"edit.csv", kEditCsv},
        {"rules.txt", kRules},
        {"info.txt", info},
        {"enemy.lua", kScript},
    };
    int made = 0;
    for (const auto& file : files) {
        std::string path = base + "/" + file[0];
        // Only the map text can be empty here, when it could not be generated.
        if (file[1].empty() || HJKWriteFileAtomic(path.c_str(), file[1].data(), file[1].size()) != 0) {
            fprintf(errors, "%s: could not be written\n", path.c_str());
            // If rules.txt fails, made is 2 and stage.txt and edit.csv are removed. The files go
            // first because rmdir needs an empty folder.
            for (int i = 0; i < made; ++i)
                unlink((base + "/" + files[i][0]).c_str());
            rmdir(folder);
            return -1;
        }
        ++made;
    }
    return 0;
}

// The player's options: their defaults, their text file, and how they reach the modules (volumes,
// scaling, and the key and pad maps that put the player's bindings under the game's own keys).
#include "game/Options.h"

#include "content/Difficulty.h"
#include "content/Game.h"
#include "content/GameLog.h"
#include "content/KeyValueFile.h"
#include "content/Language.h"
#include "game/GameRecords.h"
#include "game/ProgramOptions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps the player's options in one struct and carries them between the text file, the options in
// memory and the modules. LoadPlayerOptions starts from the defaults and replaces them with the
// values that parse; SavePlayerOptions writes them back unless the file was refused. BindKey and
// BindPadButton change the struct alone, so ApplyPlayerOptions must run afterwards to rebuild the
// key and pad maps and hand them to the input module. Volumes go separately through ApplyVolumes.
PlayerOptions playerOptions;
const char* const kOptionsFile = "options.txt";

namespace {

// Size of the key maps: codes run from 0 to 237, and 0 is never accepted as a binding.
enum { KEY_CODE_COUNT = 238 };
// Sound groups of the player's volumes: every slot is an effect but the two tunes'.
enum { GROUP_EFFECTS = 0, GROUP_MUSIC = 1 };

// In the order of KeyAction, like kKeyNames. The table is both the default binding and, through
// ActionKey, the key the game itself reads, so changing an entry changes both.
const int kDefaultKeys[KEY_ACTION_COUNT] = {HJK_KEY_UP, HJK_KEY_DOWN, HJK_KEY_LEFT, HJK_KEY_RIGHT,
                                            HJK_KEY_Z,  HJK_KEY_X,    HJK_KEY_C,    HJK_KEY_P};
const char* const kKeyNames[KEY_ACTION_COUNT] = {"key_up",   "key_down", "key_left", "key_right",
                                                 "key_shot", "key_bomb", "key_slow", "key_pause"};
const char* const kPadNames[PAD_ACTION_COUNT] = {"pad_shot", "pad_bomb", "pad_slow", "pad_pause"};
// Indexed by scaling mode and used for both reading and writing, so the order must match the
// modes' values.
const char* const kScalingNames[HJK_SCALING_COUNT] = {"sharp", "whole", "nearest"};
const int kMusicSlots[] = {SOUND_STAGE_MUSIC, SOUND_BOSS_MUSIC};

// map[physical] = the game's code it reads as, and the other way round.
int32_t keyMap[KEY_CODE_COUNT];
int32_t keyOf[KEY_CODE_COUNT];
int32_t padMap[PAD_ELEMENT_COUNT];
int32_t padOf[PAD_ELEMENT_COUNT];

// The options file was there but not read: it is never written over in this run.
bool optionsFileKept = false;

// Writing back what could be read would lose the rest of the player's file.
void KeepOptionsFile(const char* path)
{
    // The flag keeps this message from repeating at each later save; LoadPlayerOptions clears it.
    if (theApp && !optionsFileKept)
        theApp->Log(HJK_LOG_ERROR, "Options|: %s was not read; it is kept as it is and the options are not saved",
                    path);
    optionsFileKept = true;
}

void LogBadValue(const char* path, const char* key, const char* value)
{
    GameLog(HJK_LOG_INFO, "Options", "%s: bad %s = %s, the default is used", path, key, value);
}

// A key by its name in the input module's table, or by its code.
bool ParseKey(const char* text, int* code)
{
    // Without an input module the name search below is skipped and only numeric codes parse. A
    // reserved key is refused whichever way it was given.
    if (ParseIntInRange(text, 1, KEY_CODE_COUNT - 1, code))
        return !IsReservedKey(*code);
    char name[16];
    for (int c = 1; c < KEY_CODE_COUNT && inputModule; ++c) {
        if (inputModule->GetKeyName(name, c) == 0 && strcmp(name, text) == 0) {
            *code = c;
            return !IsReservedKey(c);
        }
    }
    return false;
}

void KeyText(int code, char* text, size_t size)
{
    char name[16];
    if (inputModule && inputModule->GetKeyName(name, code) == 0)
        snprintf(text, size, "%s", name);
    else
        snprintf(text, size, "%d", code);
}

// The physical element of a pad action: its own binding, or the game's element itself.
int PadPhysical(int action)
{
    // An unbound action is looked up at each call, so it follows the game's current pad button
    // settings.
    int bound = playerOptions.padButtons[action];
    return bound != 0 ? bound : PadActionElement(action);
}

template <typename Lookup>
bool AllDifferent(int count, Lookup value)
{
    for (int a = 0; a < count; ++a) {
        for (int b = a + 1; b < count; ++b) {
            if (value(a) == value(b))
                return false;
        }
    }
    return true;
}

// map[physical(a)] = game(a) for every action, the rest a permutation of the other codes, so every
// physical key still reads as exactly one code.
template <typename Physical, typename Game>
void BuildMap(int32_t* map, int32_t* inverse, int size, int actions, Physical physical, Game game)
{
    // Starts from the identity, and each step below swaps two entries, so the map stays a
    // permutation. This is what lets the inverse be filled completely at the end.
    for (int k = 0; k < size; ++k)
        map[k] = k;
    for (int a = 0; a < actions; ++a) {
        int p = physical(a), code = game(a);
        if (p < 0 || p >= size || code < 0 || code >= size)
            continue;
        // Finds the entry that now reads as this code, which an earlier swap may have moved. With
        // size 4, physical keys 2 and 3 and game codes 1 and 2, the map goes from 0,1,2,3 to
        // 0,2,1,3 and then 0,3,1,2. Both the physical keys and the game codes must differ between
        // actions, or a later swap would undo an earlier one.
        int holder = 0;
        while (holder < size && map[holder] != code)
            ++holder;
        int displaced = map[p];
        map[p] = code;
        map[holder] = displaced;
    }
    for (int k = 0; k < size; ++k)
        inverse[map[k]] = k;
}

}  // namespace

int ActionKey(int action)
{
    return kDefaultKeys[action];
}

// Shot, bomb and slow follow variables that can change, while pause is fixed to PAD_START.
int PadActionElement(int action)
{
    switch (action) {
    case PAD_ACTION_SHOT:
        return padShotButton;
    case PAD_ACTION_BOMB:
        return padBombButton;
    case PAD_ACTION_SLOW:
        return padSlowButton;
    default:
        return PAD_START;
    }
}

// Codes outside 1 to 237 count as reserved too, so a caller needs no range check of its own.
bool IsReservedKey(int code)
{
    switch (code) {
    case HJK_KEY_ESCAPE:
    case HJK_KEY_F1:
    case HJK_KEY_F11:
    case HJK_KEY_F12:
    case HJK_KEY_RETURN:
    case HJK_KEY_NUMPADENTER:
    case HJK_KEY_LMENU:
    case HJK_KEY_RMENU:
    case HJK_KEY_PAUSE:
        return true;
    default:
        return code <= 0 || code >= KEY_CODE_COUNT;
    }
}

// Does not touch the difficulty, which lives outside playerOptions; LoadPlayerOptions resets that
// itself.
void ResetPlayerOptions()
{
    playerOptions.musicVolume = 100;
    playerOptions.effectsVolume = 100;
    playerOptions.scaling = HJK_SCALING_SHARP;
    memcpy(playerOptions.keys, kDefaultKeys, sizeof playerOptions.keys);
    for (int32_t& button : playerOptions.padButtons)
        button = 0;
    playerOptions.language = -1;
    playerOptions.keptGames = KEEP_GAMES_DEFAULT;
    playerOptions.hitCircle = 0;
    playerOptions.renderer = HJK_RENDERER_AUTO;
}

void LoadPlayerOptions(const char* path)
{
    // Defaults go in first, so a missing file, a missing line or a bad value needs no further
    // handling.
    ResetPlayerOptions();
    difficulty = DIFFICULTY_NORMAL;
    optionsFileKept = false;
    KeyValueFile file;
    if (!file.Load(path)) {
        // Refused tells a file that was not accepted from one that is simply absent; only the
        // former blocks saving.
        if (file.Refused())
            KeepOptionsFile(path);
        return;
    }
    struct Number {
        const char* key;
        int32_t* target;
        int min, max;
    };
    const Number numbers[] = {{"music_volume", &playerOptions.musicVolume, 0, 100},
                              {"effects_volume", &playerOptions.effectsVolume, 0, 100},
                              {"replays_kept", &playerOptions.keptGames, 0, KEEP_GAMES_MAX}};
    // A value out of range is rejected, not clamped: replays_kept = 500 gives the default 20, not
    // the maximum 200. An absent line is not logged.
    for (const Number& n : numbers) {
        const char* value = file.Get(n.key);
        int parsed;
        if (value && ParseIntInRange(value, n.min, n.max, &parsed))
            *n.target = parsed;
        else if (value)
            LogBadValue(path, n.key, value);
    }
    if (const char* value = file.Get("scaling")) {
        int mode = 0;
        // Ends at HJK_SCALING_COUNT when no name matches.
        while (mode < HJK_SCALING_COUNT && strcmp(value, kScalingNames[mode]) != 0)
            ++mode;
        if (mode < HJK_SCALING_COUNT)
            playerOptions.scaling = mode;
        else
            LogBadValue(path, "scaling", value);
    }
    // Nothing in the game changes it, so saving leaves the player's line as it is.
    if (const char* value = file.Get("renderer")) {
        int renderer = RendererFromName(value);
        if (renderer >= 0)
            playerOptions.renderer = renderer;
        else
            LogBadValue(path, "renderer", value);
    }
    if (const char* value = file.Get("language")) {
        int language = LanguageFromName(value);
        if (language >= 0)
            playerOptions.language = language;
        else
            LogBadValue(path, "language", value);
    }
    if (const char* value = file.Get("difficulty")) {
        int preset = DifficultyFromFileName(value);
        if (preset >= 0)
            difficulty = preset;
        else
            LogBadValue(path, "difficulty", value);
    }
    if (const char* value = file.Get("hit_circle")) {
        if (strcmp(value, "on") == 0 || strcmp(value, "off") == 0)
            playerOptions.hitCircle = strcmp(value, "on") == 0;
        else
            LogBadValue(path, "hit_circle", value);
    }
    for (int a = 0; a < KEY_ACTION_COUNT; ++a) {
        const char* value = file.Get(kKeyNames[a]);
        int code;
        if (value && ParseKey(value, &code))
            playerOptions.keys[a] = code;
        else if (value)
            LogBadValue(path, kKeyNames[a], value);
    }
    for (int a = 0; a < PAD_ACTION_COUNT; ++a) {
        const char* value = file.Get(kPadNames[a]);
        int button;
        // The file numbers buttons from 1, while the elements start at PAD_FIRST_BUTTON: button 10
        // becomes 4 + 10 - 1 = 13, which is PAD_START. The range allows 1 to 12. The word
        // "default" leaves the 0 from the reset without a log line.
        if (value && ParseIntInRange(value, 1, PAD_ELEMENT_COUNT - PAD_FIRST_BUTTON, &button))
            playerOptions.padButtons[a] = PAD_FIRST_BUTTON + button - 1;
        else if (value && strcmp(value, "default") != 0)
            LogBadValue(path, kPadNames[a], value);
    }
    // Two actions on one key cannot both work: the bindings of that kind go back to the defaults.
    if (!AllDifferent(KEY_ACTION_COUNT, [](int a) { return playerOptions.keys[a]; })) {
        LogBadValue(path, "key_*", "(one key for two actions)");
        memcpy(playerOptions.keys, kDefaultKeys, sizeof playerOptions.keys);
    }
    // Compares the resolved elements, so a binding can also clash with an unbound action's own
    // button: pad_shot = 10 with pad_pause = default puts both on element 13, and all pad bindings
    // are cleared.
    if (!AllDifferent(PAD_ACTION_COUNT, PadPhysical)) {
        LogBadValue(path, "pad_*", "(one button for two actions)");
        for (int32_t& button : playerOptions.padButtons)
            button = 0;
    }
}

int SavePlayerOptions(const char* path)
{
    if (optionsFileKept)
        return -1;
    KeyValueFile file;
    // The file is loaded again at each save, so lines that are not set below carry over. It may
    // also be refused now although it was read at the start, hence the second check.
    bool loaded = file.Load(path);
    if (!loaded && file.Refused()) {
        KeepOptionsFile(path);
        return -1;
    }
    if (!loaded)
        file.AddComment("Veltorix player options (the game's own settings stay in config.dat)");
    char text[32];
    snprintf(text, sizeof text, "%d", playerOptions.musicVolume);
    file.Set("music_volume", text);
    snprintf(text, sizeof text, "%d", playerOptions.effectsVolume);
    file.Set("effects_volume", text);
    snprintf(text, sizeof text, "%d", playerOptions.keptGames);
    file.Set("replays_kept", text);
    file.Set("scaling", kScalingNames[playerOptions.scaling]);
    // Only a language the player chose: without the line the locale keeps deciding.
    if (playerOptions.language >= 0)
        file.Set("language", playerOptions.language == LANGUAGE_ENGLISH ? "en" : "ja");
    file.Set("difficulty", DifficultyFileName(difficulty));
    file.Set("hit_circle", playerOptions.hitCircle ? "on" : "off");
    for (int a = 0; a < KEY_ACTION_COUNT; ++a) {
        KeyText(playerOptions.keys[a], text, sizeof text);
        file.Set(kKeyNames[a], text);
    }
    for (int a = 0; a < PAD_ACTION_COUNT; ++a) {
        // The reverse of the numbering in LoadPlayerOptions: element 13 is written as 10, and 0 as
        // "default".
        int element = playerOptions.padButtons[a];
        if (element != 0)
            snprintf(text, sizeof text, "%d", element - PAD_FIRST_BUTTON + 1);
        else
            snprintf(text, sizeof text, "default");
        file.Set(kPadNames[a], text);
    }
    int result = file.Save(path);
    if (result != 0)
        GameLog(HJK_LOG_ERROR, "Options", "%s could not be written", path);
    return result;
}

void ApplyPlayerOptions()
{
    // With shot on X and bomb on Z, keyMap[X] becomes Z and keyMap[Z] becomes X, so the game still
    // sees Z for a shot.
    BuildMap(
        keyMap, keyOf, KEY_CODE_COUNT, KEY_ACTION_COUNT, [](int a) { return playerOptions.keys[a]; }, ActionKey);
    BuildMap(padMap, padOf, PAD_ELEMENT_COUNT, PAD_ACTION_COUNT, PadPhysical, PadActionElement);
    // The maps are built even when the modules are not there yet, so the lookup functions below
    // work regardless.
    if (inputModule) {
        inputModule->SetKeyMap(keyMap, KEY_CODE_COUNT);
        inputModule->SetPadMap(padMap, PAD_ELEMENT_COUNT);
    }
    if (drawModule)
        drawModule->SetScaling(playerOptions.scaling);
}

// Unlike ApplyPlayerOptions this does not test for a module, so soundModule must be set before the
// call.
void ApplyVolumes()
{
    for (int slot : kMusicSlots)
        soundModule->SetSlotGroup(slot, GROUP_MUSIC);
    soundModule->SetGroupGain(GROUP_EFFECTS, playerOptions.effectsVolume);
    soundModule->SetGroupGain(GROUP_MUSIC, playerOptions.musicVolume);
}

// Meaningful only after ApplyPlayerOptions has run, as the map holds zeros until then. Codes
// outside the map come back unchanged; GameKeyOf and PhysicalPadElementOf follow the same rules.
int PhysicalKeyOf(int code)
{
    return code >= 0 && code < KEY_CODE_COUNT ? keyOf[code] : code;
}

int GameKeyOf(int physical)
{
    return physical >= 0 && physical < KEY_CODE_COUNT ? keyMap[physical] : physical;
}

int PhysicalPadElementOf(int element)
{
    return element >= 0 && element < PAD_ELEMENT_COUNT ? padOf[element] : element;
}

// Swaps rather than overwrites, which keeps the bindings distinct: with shot on Z and bomb on X,
// binding shot to X moves bomb to Z. The loop must come before the assignment because it still
// needs the action's old key. IsReservedKey is not consulted here, so that test belongs to the
// caller.
void BindKey(int action, int physicalKey)
{
    for (int a = 0; a < KEY_ACTION_COUNT; ++a) {
        if (a != action && playerOptions.keys[a] == physicalKey)
            playerOptions.keys[a] = playerOptions.keys[action];
    }
    playerOptions.keys[action] = physicalKey;
}

// Compares resolved elements, so an unbound action whose own button is taken also gives way. It
// then receives the old element as an explicit binding and no longer follows the game's setting.
void BindPadButton(int action, int physicalElement)
{
    int old = PadPhysical(action);
    for (int a = 0; a < PAD_ACTION_COUNT; ++a) {
        if (a != action && PadPhysical(a) == physicalElement)
            playerOptions.padButtons[a] = old;
    }
    playerOptions.padButtons[action] = physicalElement;
}

// HJK_KEY_P is the game's code, so once the key map is applied it stands for whichever key is
// bound to pause. The Pause key is reserved and works beside that binding.
bool PausePressed()
{
    return inputModule->GetKey(HJK_KEY_P) == 1 || inputModule->GetKey(HJK_KEY_PAUSE) == 1 ||
           inputModule->GetPadButton(0, PAD_START) == 1;
}

// Key code tables: SDL scancodes to DirectInput key codes, the characters and the names of the keys.

#include "input/HJKKeyTables.h"

#include <SDL.h>

#include <cstring>

namespace {

// Turns SDL's key state, indexed by scancode, into a snapshot indexed by DirectInput key code, and
// looks up the character and the name that belong to such a code. Three constant tables carry all
// the knowledge: code to character, code to name, and scancode to code. The two lookups search
// their table from the front, while the snapshot builder walks the whole scancode table on each
// call. Nothing is kept between calls, so the functions can be used in any order.
struct KeyChar {
    uint8_t code;
    char character;
};

// Characters are not unique: '-' belongs to codes 12 and 74, '.' to 52 and 83, '=' to 13 and 141.
// A character therefore cannot be turned back into one code through this table.
const KeyChar kKeyChars[] = {
    {2, '1'},  {3, '2'},  {4, '3'},  {5, '4'},  {6, '5'},  {7, '6'},   {8, '7'},  {9, '8'},   {10, '9'},
    {11, '0'}, {12, '-'}, {13, '='}, {16, 'Q'}, {17, 'W'}, {18, 'E'},  {19, 'R'}, {20, 'T'},  {21, 'Y'},
    {22, 'U'}, {23, 'I'}, {24, 'O'}, {25, 'P'}, {30, 'A'}, {31, 'S'},  {32, 'D'}, {33, 'F'},  {34, 'G'},
    {35, 'H'}, {36, 'J'}, {37, 'K'}, {38, 'L'}, {39, ';'}, {40, '\''}, {41, '`'}, {43, '\\'}, {44, 'Z'},
    {45, 'X'}, {46, 'C'}, {47, 'V'}, {48, 'B'}, {49, 'N'}, {50, 'M'},  {51, ','}, {52, '.'},  {53, '/'},
    {55, '*'}, {57, ' '}, {74, '-'}, {78, '+'}, {83, '.'}, {141, '='},
};

// Pairs a key code with a string literal, so the name stays valid for the whole run and is not to
// be freed.
struct KeyName {
    uint8_t code;
    const char* name;
};

// The codes have gaps, for example 84 and 85, so the table is searched by code and must not be
// indexed with it. The highest code is 237, the last one below HJK_KEY_CODE_COUNT; a key added
// beyond it would need that constant raised too.
const KeyName kKeyNames[] = {
    {1, "ESCAPE"},
    {2, "1"},
    {3, "2"},
    {4, "3"},
    {5, "4"},
    {6, "5"},
    {7, "6"},
    {8, "7"},
    {9, "8"},
    {10, "9"},
    {11, "0"},
    {12, "MINUS"},
    {13, "EQUALS"},
    {14, "BACK"},
    {15, "TAB"},
    {16, "Q"},
    {17, "W"},
    {18, "E"},
    {19, "R"},
    {20, "T"},
    {21, "Y"},
    {22, "U"},
    {23, "I"},
    {24, "O"},
    {25, "P"},
    {26, "LBRACKET"},
    {27, "RBRACKET"},
    {28, "RETURN"},
    {29, "LCONTROL"},
    {30, "A"},
    {31, "S"},
    {32, "D"},
    {33, "F"},
    {34, "G"},
    {35, "H"},
    {36, "J"},
    {37, "K"},
    {38, "L"},
    {39, "SEMICOLON"},
    {40, "APOSTROPHE"},
    {41, "GRAVE"},
    {42, "LSHIFT"},
    {43, "BACKSLASH"},
    {44, "Z"},
    {45, "X"},
    {46, "C"},
    {47, "V"},
    {48, "B"},
    {49, "N"},
    {50, "M"},
    {51, "COMMA"},
    {52, "PERIOD"},
    {53, "SLASH"},
    {54, "RSHIFT"},
    {55, "MULTIPLY"},
    {56, "LMENU"},
    {57, "SPACE"},
    {58, "CAPITAL"},
    {59, "F1"},
    {60, "F2"},
    {61, "F3"},
    {62, "F4"},
    {63, "F5"},
    {64, "F6"},
    {65, "F7"},
    {66, "F8"},
    {67, "F9"},
    {68, "F10"},
    {69, "NUMLOCK"},
    {70, "SCROLL"},
    {71, "NUMPAD7"},
    {72, "NUMPAD8"},
    {73, "NUMPAD9"},
    {74, "SUBTRACT"},
    {75, "NUMPAD4"},
    {76, "NUMPAD5"},
    {77, "NUMPAD6"},
    {78, "ADD"},
    {79, "NUMPAD1"},
    {80, "NUMPAD2"},
    {81, "NUMPAD3"},
    {82, "NUMPAD0"},
    {83, "DECIMAL"},
    {86, "OEM_102"},
    {87, "F11"},
    {88, "F12"},
    {100, "F13"},
    {101, "F14"},
    {102, "F15"},
    {112, "KANA"},
    {115, "ABNT_C1"},
    {121, "CONVERT"},
    {123, "NOCONVERT"},
    {125, "YEN"},
    {126, "ABNT_C2"},
    {141, "NUMPADEQUALS"},
    {144, "PREVTRACK"},
    {145, "AT"},
    {146, "COLON"},
    {147, "UNDERLINE"},
    {148, "KANJI"},
    {149, "STOP"},
    {150, "AX"},
    {151, "UNLABELED"},
    {153, "NEXTTRACK"},
    {156, "NUMPADENTER"},
    {157, "RCONTROL"},
    {160, "MUTE"},
    {161, "CALCULATOR"},
    {162, "PLAYPAUSE"},
    {164, "MEDIASTOP"},
    {174, "VOLUMEDOWN"},
    {176, "VOLUMEUP"},
    {178, "WEBHOME"},
    {179, "NUMPADCOMMA"},
    {181, "DIVIDE"},
    {183, "SYSRQ"},
    {184, "RMENU"},
    {197, "PAUSE"},
    {199, "HOME"},
    {200, "UP"},
    {201, "PRIOR"},
    {203, "LEFT"},
    {205, "RIGHT"},
    {207, "END"},
    {208, "DOWN"},
    {209, "NEXT"},
    {210, "INSERT"},
    {211, "DELETE"},
    {219, "LWIN"},
    {220, "RWIN"},
    {221, "APPS"},
    {222, "POWER"},
    {223, "SLEEP"},
    {227, "WAKE"},
    {229, "WEBSEARCH"},
    {230, "WEBFAVORITES"},
    {231, "WEBREFRESH"},
    {232, "WEBSTOP"},
    {233, "WEBFORWARD"},
    {234, "WEBBACK"},
    {235, "MYCOMPUTER"},
    {236, "MAIL"},
    {237, "MEDIASELECT"},
};

// Every SDL scancode a PC keyboard produces for a named key. Codes no PC keyboard has (the PC-98 keys
// AT, COLON, UNDERLINE, STOP, NUMPADCOMMA, the J-3100 keys AX and UNLABELED) and WAKE, for which SDL
// has no scancode, never read as down. Several scancodes may share a code.
struct ScancodeMap {
    // Index into SDL's key state array; it has to be checked against the array's length before
    // use.
    SDL_Scancode scancode;
    // Index into the snapshot. Eight bits reach 255 at most, so a write through this field stays
    // inside the 256 bytes.
    uint8_t code;
};

// Extended keys carry their base code plus 128: left Ctrl is 29 and right Ctrl 157, Return is 28
// and keypad Enter 156. Rows that share a code act as alternatives, so the code reads as down
// while at least one of their scancodes is down. The order of the rows has no effect on the
// result.
const ScancodeMap kScancodeMap[] = {
    {SDL_SCANCODE_ESCAPE, 1},
    {SDL_SCANCODE_1, 2},
    {SDL_SCANCODE_2, 3},
    {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5},
    {SDL_SCANCODE_5, 6},
    {SDL_SCANCODE_6, 7},
    {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9},
    {SDL_SCANCODE_9, 10},
    {SDL_SCANCODE_0, 11},
    {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13},
    {SDL_SCANCODE_BACKSPACE, 14},
    {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16},
    {SDL_SCANCODE_W, 17},
    {SDL_SCANCODE_E, 18},
    {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20},
    {SDL_SCANCODE_Y, 21},
    {SDL_SCANCODE_U, 22},
    {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24},
    {SDL_SCANCODE_P, 25},
    {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27},
    {SDL_SCANCODE_RETURN, 28},
    {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30},
    {SDL_SCANCODE_S, 31},
    {SDL_SCANCODE_D, 32},
    {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34},
    {SDL_SCANCODE_H, 35},
    {SDL_SCANCODE_J, 36},
    {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38},
    {SDL_SCANCODE_SEMICOLON, 39},
    {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41},
    {SDL_SCANCODE_LSHIFT, 42},
    {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_NONUSHASH, 43},  // the same key position on US and ISO boards
    {SDL_SCANCODE_Z, 44},
    {SDL_SCANCODE_X, 45},
    {SDL_SCANCODE_C, 46},
    {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48},
    {SDL_SCANCODE_N, 49},
    {SDL_SCANCODE_M, 50},
    {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52},
    {SDL_SCANCODE_SLASH, 53},
    {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55},
    {SDL_SCANCODE_LALT, 56},
    {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58},
    {SDL_SCANCODE_F1, 59},
    {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},
    {SDL_SCANCODE_F4, 62},
    {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65},
    {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},
    {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69},
    {SDL_SCANCODE_SCROLLLOCK, 70},
    {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72},
    {SDL_SCANCODE_KP_9, 73},
    {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75},
    {SDL_SCANCODE_KP_5, 76},
    {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78},
    {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81},
    {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_NONUSBACKSLASH, 86},
    {SDL_SCANCODE_F11, 87},
    {SDL_SCANCODE_F12, 88},
    {SDL_SCANCODE_F13, 100},
    {SDL_SCANCODE_F14, 101},
    {SDL_SCANCODE_F15, 102},
    // Japanese and Brazilian keys.
    {SDL_SCANCODE_INTERNATIONAL2, 112},
    {SDL_SCANCODE_LANG3, 112},
    {SDL_SCANCODE_LANG4, 112},           // kana
    {SDL_SCANCODE_INTERNATIONAL1, 115},  // ro / Brazilian slash
    {SDL_SCANCODE_INTERNATIONAL4, 121},  // henkan
    {SDL_SCANCODE_INTERNATIONAL5, 123},  // muhenkan
    {SDL_SCANCODE_INTERNATIONAL3, 125},  // yen
    {SDL_SCANCODE_KP_COMMA, 126},        // Brazilian keypad separator
    {SDL_SCANCODE_KP_EQUALS, 141},
    {SDL_SCANCODE_LANG5, 148},  // zenkaku / hankaku
    // Media and extended keys.
    {SDL_SCANCODE_AUDIOPREV, 144},
    {SDL_SCANCODE_AUDIONEXT, 153},
    {SDL_SCANCODE_KP_ENTER, 156},
    {SDL_SCANCODE_RCTRL, 157},
    {SDL_SCANCODE_AUDIOMUTE, 160},
    {SDL_SCANCODE_MUTE, 160},
    {SDL_SCANCODE_CALCULATOR, 161},
    {SDL_SCANCODE_AUDIOPLAY, 162},
    {SDL_SCANCODE_AUDIOSTOP, 164},
    {SDL_SCANCODE_VOLUMEDOWN, 174},
    {SDL_SCANCODE_VOLUMEUP, 176},
    {SDL_SCANCODE_AC_HOME, 178},
    {SDL_SCANCODE_KP_DIVIDE, 181},
    {SDL_SCANCODE_PRINTSCREEN, 183},
    {SDL_SCANCODE_SYSREQ, 183},
    {SDL_SCANCODE_RALT, 184},
    {SDL_SCANCODE_PAUSE, 197},
    {SDL_SCANCODE_HOME, 199},
    {SDL_SCANCODE_UP, 200},
    {SDL_SCANCODE_PAGEUP, 201},
    {SDL_SCANCODE_LEFT, 203},
    {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_END, 207},
    {SDL_SCANCODE_DOWN, 208},
    {SDL_SCANCODE_PAGEDOWN, 209},
    {SDL_SCANCODE_INSERT, 210},
    {SDL_SCANCODE_DELETE, 211},
    {SDL_SCANCODE_LGUI, 219},
    {SDL_SCANCODE_RGUI, 220},
    {SDL_SCANCODE_APPLICATION, 221},
    {SDL_SCANCODE_POWER, 222},
    {SDL_SCANCODE_SLEEP, 223},
    {SDL_SCANCODE_AC_SEARCH, 229},
    {SDL_SCANCODE_AC_BOOKMARKS, 230},
    {SDL_SCANCODE_AC_REFRESH, 231},
    {SDL_SCANCODE_AC_STOP, 232},
    {SDL_SCANCODE_STOP, 232},
    {SDL_SCANCODE_AC_FORWARD, 233},
    {SDL_SCANCODE_AC_BACK, 234},
    {SDL_SCANCODE_COMPUTER, 235},
    {SDL_SCANCODE_MAIL, 236},
    {SDL_SCANCODE_MEDIASELECT, 237},
};

}  // namespace

// Searches the character table for the code; 17 gives 'W'. The parameter is an int, so a negative
// code or one above 255 simply matches no entry.
char HJKKeyChar(int code)
{
    for (const KeyChar& entry : kKeyChars) {
        // The table's code is widened to int for the comparison; narrowing the argument instead
        // would make 273 look like 17.
        if (entry.code == code)
            return entry.character;
    }
    // No entry holds the character 0, so this result cannot be confused with a printed key.
    return 0;
}

// Searches the name table in the same way; 200 gives "UP". The returned text is a literal owned by
// the program.
const char* HJKKeyName(int code)
{
    for (const KeyName& entry : kKeyNames) {
        if (entry.code == code)
            return entry.name;
    }
    // Callers must test for null before they print or compare the name, since codes in the table's
    // gaps end up here.
    return nullptr;
}

// Rebuilds the snapshot from nothing on each call: first every key is up, then each row whose
// scancode is down sets the byte of its code. With A held, scancodeState[SDL_SCANCODE_A] is
// non-zero and snapshot[30] becomes 0x80.
void HJKBuildKeySnapshot(const uint8_t* scancodeState, int scancodeCount, uint8_t snapshot[HJK_KEY_SNAPSHOT_SIZE])
{
    // The loop below only sets bytes and never clears one, so without this a key released since
    // the last call would stay down in a reused buffer.
    memset(snapshot, 0, HJK_KEY_SNAPSHOT_SIZE);
    // Without a key state the caller still gets a valid snapshot, with all keys up.
    if (!scancodeState)
        return;
    for (const ScancodeMap& entry : kScancodeMap) {
        // The length test comes first, so a state array shorter than the highest scancode in the
        // table is not read past its end; such keys stay up. An up key writes nothing, which keeps
        // it from erasing the mark of another scancode with the same code.
        if (entry.scancode < scancodeCount && scancodeState[entry.scancode])
            snapshot[entry.code] = HJK_KEY_DOWN_BIT;
    }
}

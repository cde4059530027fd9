#pragma once

#include <cstdint>

// Keyboard tables in DirectInput key codes (PC scan-code set 1, extended keys + 0x80).

const int HJK_KEY_CODE_COUNT = 238;     // codes 0..237 are examined
const int HJK_KEY_SNAPSHOT_SIZE = 256;  // a snapshot holds one byte per code, 0x80 = down
const uint8_t HJK_KEY_DOWN_BIT = 0x80;

// Character printed on the key (letters as capitals), 0 when it has none.
char HJKKeyChar(int code);

// Name of the key (the key constant's name without its prefix), nullptr when it has none.
const char* HJKKeyName(int code);

// Fills a snapshot from SDL's keyboard state (one byte per SDL scancode, non-zero = down).
void HJKBuildKeySnapshot(const uint8_t* scancodeState, int scancodeCount, uint8_t snapshot[HJK_KEY_SNAPSHOT_SIZE]);

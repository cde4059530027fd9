#pragma once

#include <cstddef>
#include <cstdint>

// The player's controls: each action is a keyboard key and a pad element (pad 0), and either counts.
// The shot, bomb and slow actions use the pad buttons read from "for_staff.txt".

enum Action {
    ACTION_SHOT,  // Z
    ACTION_BOMB,  // X
    ACTION_SLOW,  // C
    ACTION_UP,    // the arrow keys and pad elements 0..3
    ACTION_DOWN,
    ACTION_LEFT,
    ACTION_RIGHT,
};

// Frames of holding Escape in play after which the game is given up; let go sooner, it pauses.
enum { GIVE_UP_FRAMES = 10 };

// How an input state counter counts.
enum ControlTest {
    CONTROL_HELD,     // pressed or held: counter > 0
    CONTROL_PRESSED,  // pressed in this frame: counter 1
    CONTROL_ACTIVE,   // pressed, held, or released in this very frame: counter not 0
    CONTROL_REPEAT,   // the menus' auto-repeat (KeyRepeat)
};

// The key's or else the pad element's counter passes the test.
bool KeyOrPad(int key, int padElement, ControlTest test);
bool ActionIs(Action action, ControlTest test);

// The menus' choice and way back: the shot (bomb) action, or Enter and Space (Escape and Backspace)
// pressed in this frame. A key the player bound to an action counts as that action only, and Enter
// held with Alt is the full-screen toggle.
bool MenuConfirm();
bool MenuBack();

// Physical element `element` of pad 0 by the name on the pad, else "Button N" in the language in use.
void PadButtonText(int element, char* text, size_t size);
// Pad 0's Back (Select) button pressed in this frame, unless an action is bound to it.
bool PadBackPressed();

// Menu auto-repeat on a state counter: the first frame of a press, then every 4th frame after 20
// frames held, every 2nd after 100.
bool KeyRepeat(int counter);

// The in-game actions of this frame as the world's input bits (world/GameInput.h).
uint16_t ReadLiveInput();

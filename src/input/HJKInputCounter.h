#pragma once

#include <cstdint>

// The state counter shared by keys, pad elements and mouse buttons: 0 up, 1 went down this frame,
// 2..255 frames held (stays at 255), -1 went up this frame.

const int32_t HJK_COUNTER_MAX = 255;

// One frame step of a counter from whether the element was seen down in this frame's poll.
inline void HJKAdvanceCounter(int32_t& counter, bool down)
{
    if (down) {
        if (counter == -1)
            counter = 0;  // released last frame and down again: a new press
        if (counter < HJK_COUNTER_MAX)
            ++counter;
    } else {
        counter = counter > 0 ? -1 : 0;
    }
}

// Edge class of a counter: 0 none, 1 pressed, 2 held, 4 released.
inline int HJKEdgeClass(int32_t counter)
{
    switch (counter) {
    case 0:
        return 0;
    case 1:
        return 1;
    case -1:
        return 4;
    default:
        return 2;
    }
}

// A seen-down mark of one poll counts the sightings, not beyond 255.
inline void HJKAddMark(int32_t& mark)
{
    if (mark < HJK_COUNTER_MAX)
        ++mark;
}

// Fills `table` (size entries) from a remapping: table[k] = map[k] for k < count, k itself beyond and
// for a null map. A value outside 0..size-1 refuses the whole map (-1) and leaves the table as it was.
inline int HJKSetInputMap(int32_t* table, int size, const int32_t* map, int count)
{
    for (int k = 0; map && k < count && k < size; ++k) {
        if (map[k] < 0 || map[k] >= size)
            return -1;
    }
    for (int k = 0; k < size; ++k)
        table[k] = (map && k < count) ? map[k] : k;
    return 0;
}

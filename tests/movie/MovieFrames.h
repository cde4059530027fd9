#pragma once

// The movie tests' frame loop on a manual clock.

#include "app/IHJKMovie.h"
#include "fakes/ManualClock.h"

#include <cstdint>
#include <functional>

// Runs frame() until done(), the clock moving a frame's time (60 a second) after each; while the
// movie plays, each frame waits for the decoder to see the clock move, as it sees the real clock
// move every few milliseconds. False after a minute of the clock's time (the limit only keeps a
// broken build from hanging).
inline bool FramesUntil(ManualClock& clock, IHJKMovie& movie, const std::function<void()>& frame,
                        const std::function<bool()>& done)
{
    const int64_t frameNs = 1000000000 / 60;
    for (int frames = 0; frames < 3600; ++frames) {
        frame();
        if (done())
            return true;
        if (movie.GetState() == 2) {
            if (!clock.AdvanceUntilRead(frameNs))
                return false;
        } else {
            clock.Advance(frameNs);
        }
    }
    return false;
}

/*
 * Keeps the per-slot record: Play and Stop raise their counts and switch the playing flag, while
 * SetVolume overwrites the last percent. The slot is a direct array index, so it must be 0 to 255.
 */
#include "fakes/CountingSound.h"

#include <cstring>

void CountingSound::Clear()
{
    memset(plays, 0, sizeof plays);
    memset(stops, 0, sizeof stops);
    memset(looping, 0, sizeof looping);
    memset(playing, 0, sizeof playing);
    memset(volumes, 0, sizeof volumes);
}

bool CountingSound::Play(int slot, bool loop)
{
    plays[slot] += 1;
    looping[slot] = loop;
    playing[slot] = true;
    return true;
}

bool CountingSound::Stop(int slot)
{
    stops[slot] += 1;
    playing[slot] = false;
    return true;
}

bool CountingSound::SetVolume(int slot, int percent)
{
    volumes[slot] = percent;
    return true;
}

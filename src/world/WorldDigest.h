#pragma once

#include <cstddef>
#include <cstdint>

// A 64-bit fingerprint of the in-game world (FNV-1a over every value the simulation carries from one
// frame to the next). Replays store it at checkpoints and compare it on playback; the golden-run test
// compares it frame by frame. Slots not in use count by their flag alone: what stays behind in a freed
// slot has no effect on the game, and differs between a program's first game and its later ones.

class Digest {
public:
    uint64_t value = 1469598103934665603ull;

    void Bytes(const void* data, size_t size)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; i++)
            value = (value ^ p[i]) * 1099511628211ull;
    }
    template <typename T>
    void Add(T v)
    {
        Bytes(&v, sizeof v);
    }
};

// Adds the world's state (tables, cursors, scalars, scene code) to `d`.
void DigestWorld(Digest& d);
uint64_t WorldDigest();

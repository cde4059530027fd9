#pragma once

#include "fakes/FakeApp.h"
#include "fakes/FakeSoundClock.h"
#include "sound/HJKWaveFormat.h"

#include <cstdint>
#include <string>
#include <vector>

// Files and fakes the sound tests build on.

// A RIFF WAVE image: "fmt " (with extra bytes for non-PCM tags), an optional "LIST" chunk before
// "data", then the data.
std::vector<uint8_t> MakeWave(const HJKWaveFormat& format, const std::vector<uint8_t>& extra,
                              const std::vector<uint8_t>& data, bool withList = false);
std::vector<uint8_t> Pcm16Bytes(const std::vector<int16_t>& samples);
// Distinct pseudo-random 16-bit samples over the whole 16-bit range, so any gap, repeat or shift
// shows, and so does a mix within full scale that does not pass bit for bit.
std::vector<int16_t> NoiseSamples(size_t count, uint32_t seed);
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool WritePcm16Wave(const std::string& path, uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples);
// Ogg Vorbis of the samples (interleaved), through libvorbisenc.
bool WriteOgg(const std::string& path, uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples);
// Every sample a reader delivers from the start.
std::vector<int16_t> DecodeAll(const char* extension, const std::string& path);

// Float output sample back to the 16-bit value it came from.
int16_t ToPcm16(float value);

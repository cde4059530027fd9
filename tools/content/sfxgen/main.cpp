// sfxgen: renders one sound effect from its synthesis parameters into a 16-bit PCM WAV file.
//
//   sfxgen <effect.sfx> <out.wav>
//
// An effect is one or more layers mixed together. Each layer is an oscillator whose pitch slides
// exponentially from its start to its end frequency, shaped by a linear attack and an exponential
// decay. Noise is sample-and-hold noise from a fixed-seed generator, so the output never changes.
// The mix then goes through an optional soft saturation ("drive": tanh(d x) / tanh(d), which keeps
// full scale where it was and lifts the quieter part, so an effect sounds denser without a higher
// peak) and the effect's gain.
#include "ContentText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const int kSampleRate = 44100;
const double kPi = 3.14159265358979323846;

struct Layer {
    std::string wave = "square";  // square, saw, triangle, sine, noise
    double start = 0.0;           // seconds from the start of the effect
    double length = 0.1;          // seconds
    double attack = 0.002;        // seconds
    double decay = 4.0;           // decay rate: the level falls by e^-decay over the layer
    double freqFrom = 440.0, freqTo = 440.0;
    double duty = 0.5;
    double vibratoRate = 0.0, vibratoDepth = 0.0;  // Hz, fraction of the frequency
    double volume = 0.5;
    double lowpass = 0.0;  // cut-off in Hz, 0 = off
    uint32_t seed = 1;
};

struct Effect {
    std::vector<Layer> layers;
    double gain = 1.0;
    double drive = 0.0;  // 0: none
};

bool ParseEffect(const char* path, Effect* effect)
{
    std::vector<ContentLine> lines;
    if (!ReadContentLines(path, &lines))
        return false;
    for (const ContentLine& line : lines) {
        const std::string& key = line.words[0];
        if (key == "wave" && line.words.size() == 2 && !effect->layers.empty()) {
            const std::string& wave = line.words[1];
            if (wave != "square" && wave != "saw" && wave != "triangle" && wave != "sine" && wave != "noise") {
                ReportLineError(path, line.number, "unknown wave " + wave);
                return false;
            }
            effect->layers.back().wave = wave;
            continue;
        }
        std::vector<double> values;
        for (size_t i = 1; i < line.words.size(); ++i) {
            double v;
            if (line.words[i] == "->")
                continue;
            if (!ParseDouble(line.words[i], &v)) {
                ReportLineError(path, line.number, "not a number: " + line.words[i]);
                return false;
            }
            values.push_back(v);
        }
        if (key == "layer") {
            effect->layers.push_back(Layer());
            continue;
        }
        if (key == "gain" && values.size() == 1) {
            effect->gain = values[0];
            continue;
        }
        if (key == "drive" && values.size() == 1 && values[0] >= 0.0) {
            effect->drive = values[0];
            continue;
        }
        if (effect->layers.empty()) {
            ReportLineError(path, line.number, "'layer' must come first");
            return false;
        }
        Layer& layer = effect->layers.back();
        bool ok = true;
        if (key == "start" && values.size() == 1)
            layer.start = values[0];
        else if (key == "length" && values.size() == 1)
            layer.length = values[0];
        else if (key == "attack" && values.size() == 1)
            layer.attack = values[0];
        else if (key == "decay" && values.size() == 1)
            layer.decay = values[0];
        else if (key == "freq" && values.size() == 2) {
            layer.freqFrom = values[0];
            layer.freqTo = values[1];
        } else if (key == "freq" && values.size() == 1) {
            layer.freqFrom = layer.freqTo = values[0];
        } else if (key == "duty" && values.size() == 1)
            layer.duty = values[0];
        else if (key == "vibrato" && values.size() == 2) {
            layer.vibratoRate = values[0];
            layer.vibratoDepth = values[1];
        } else if (key == "volume" && values.size() == 1)
            layer.volume = values[0];
        else if (key == "lowpass" && values.size() == 1)
            layer.lowpass = values[0];
        else if (key == "seed" && values.size() == 1)
            layer.seed = static_cast<uint32_t>(values[0]);
        else
            ok = false;
        if (!ok) {
            ReportLineError(path, line.number, "unknown setting or wrong count: " + key);
            return false;
        }
    }
    for (const Layer& layer : effect->layers)
        if (layer.freqFrom <= 0.0 || layer.freqTo <= 0.0 || layer.length <= 0.0 || layer.start < 0.0) {
            std::fprintf(stderr, "%s: every layer needs a positive length and frequencies\n", path);
            return false;
        }
    return !effect->layers.empty();
}

// The oscillator's value at a phase of 0..1.
double Oscillate(const Layer& layer, double phase, double* held, uint32_t* rng, bool wrapped)
{
    if (layer.wave == "sine")
        return std::sin(2.0 * kPi * phase);
    if (layer.wave == "triangle")
        return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
    if (layer.wave == "saw")
        return 2.0 * phase - 1.0;
    if (layer.wave == "noise") {
        if (wrapped) {
            *rng = *rng * 1664525u + 1013904223u;
            *held = static_cast<double>(*rng >> 8) / 8388608.0 - 1.0;
        }
        return *held;
    }
    return phase < layer.duty ? 1.0 : -1.0;
}

void RenderLayer(const Layer& layer, std::vector<double>* mix)
{
    int first = static_cast<int>(layer.start * kSampleRate);
    int count = static_cast<int>(layer.length * kSampleRate);
    if (count <= 0)
        return;
    if (mix->size() < static_cast<size_t>(first + count))
        mix->resize(first + count, 0.0);
    double phase = 0.0, held = 0.0, filtered = 0.0;
    uint32_t rng = layer.seed * 2654435761u + 12345u;
    double alpha = layer.lowpass > 0.0 ? 1.0 - std::exp(-2.0 * kPi * layer.lowpass / kSampleRate) : 1.0;
    for (int i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / count;
        double freq = layer.freqFrom * std::pow(layer.freqTo / layer.freqFrom, t);
        freq *= 1.0 + layer.vibratoDepth * std::sin(2.0 * kPi * layer.vibratoRate * i / kSampleRate);
        phase += freq / kSampleRate;
        bool wrapped = phase >= 1.0 || i == 0;
        phase -= std::floor(phase);
        double value = Oscillate(layer, phase, &held, &rng, wrapped);
        filtered += alpha * (value - filtered);
        double seconds = static_cast<double>(i) / kSampleRate;
        double envelope = layer.attack > 0.0 ? std::min(1.0, seconds / layer.attack) : 1.0;
        envelope *= std::exp(-layer.decay * t);
        // The last 2 ms fade to zero so that no layer ends with a click.
        double remaining = static_cast<double>(count - i) / kSampleRate;
        envelope *= std::min(1.0, remaining / 0.002);
        (*mix)[first + i] += filtered * envelope * layer.volume;
    }
}

std::vector<uint8_t> EncodeWav(const std::vector<double>& mix, double gain, double drive)
{
    std::vector<uint8_t> out;
    uint32_t dataBytes = static_cast<uint32_t>(mix.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutLE32(&out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLE32(&out, 16);
    PutLE16(&out, 1);  // PCM
    PutLE16(&out, 1);  // mono
    PutLE32(&out, kSampleRate);
    PutLE32(&out, kSampleRate * 2);
    PutLE16(&out, 2);
    PutLE16(&out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLE32(&out, dataBytes);
    for (double v : mix) {
        if (drive > 0.0)
            v = std::tanh(drive * v) / std::tanh(drive);
        double clipped = std::max(-1.0, std::min(1.0, v * gain));
        PutLE16(&out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(clipped * 32767.0))));
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: sfxgen <effect.sfx> <out.wav>\n");
        return 2;
    }
    Effect effect;
    if (!ParseEffect(argv[1], &effect))
        return 1;
    std::vector<double> mix;
    for (const Layer& layer : effect.layers)
        RenderLayer(layer, &mix);
    return WriteContentFile(argv[2], EncodeWav(mix, effect.gain, effect.drive)) ? 0 : 1;
}

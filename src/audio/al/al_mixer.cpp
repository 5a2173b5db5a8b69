// The software mixer: the speaker set-up that builds a device's panning table, the mix pass that turns the
// playing sources into one block (linear resampling on a 14-bit fixed-point position, gains per output
// channel ramped across the block, a sum in floats, one conversion at the end), and the position update
// that moves the sources on by the block. Both passes hold the context's lock; the scratch buffers are
// used only under it and only grow. The inner loops run eight frames at a time where the processor has
// AVX2 (checked once), else four with SSE2; every path does the same float operations on the same operands
// per output frame, so the samples do not depend on which one ran.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "audio/al/al_mixer.h"
#include "core/console.h"
#include "core/timing.h"

namespace {
constexpr float kPi = 3.1415927f;

struct MixScratch {
    std::vector<float> block;
    std::vector<float> source;
    std::vector<ALsource*> playing;
};
MixScratch g_Scratch;

struct Speaker {
    int channel;
    float degrees;
};

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Normalise(float* v) {
    const float len = std::sqrt(Dot(v, v));
    if (len > 0.0f)
        for (int i = 0; i < 3; ++i) v[i] /= len;
}

void ToListenerSpace(float* v, const float* right, const float* up, const float* facing) {
    const float x = Dot(v, right), y = Dot(v, up), z = -Dot(v, facing);
    v[0] = x, v[1] = y, v[2] = z;
}

float Attenuation(const ALsource& s, float d) {
    const float r = s.referenceDistance, m = s.maxDistance, k = s.rolloffFactor;
    int model = s.distanceModel;
    if (model == AL_INVERSE_DISTANCE_CLAMPED || model == AL_LINEAR_DISTANCE_CLAMPED || model == AL_EXPONENT_DISTANCE_CLAMPED) {
        if (r > m) return 1.0f;
        d = std::min(std::max(d, r), m);
        --model;  // the unclamped rule of the same family
    }
    switch (model) {
        case AL_INVERSE_DISTANCE: {
            const float e = (d - r) * k + r;
            return r > 0.0f && e > 0.0f ? r / e : 1.0f;
        }
        case AL_LINEAR_DISTANCE: return m == r ? 1.0f : 1.0f - (std::min(d, m) - r) * k / (m - r);
        case AL_EXPONENT_DISTANCE: return d > 0.0f && r > 0.0f ? std::pow(d / r, -k) : 1.0f;
        default: return 1.0f;
    }
}

// Sample readers: 8-bit unsigned, 16-bit signed and float data as floats.
// The integer ones also give their raw value and scale, for the four-frame walk.
struct U8 {
    static float At(const uint8_t* p) { return (float(*p) - 128.0f) / 128.0f; }
    static int32_t Raw(const uint8_t* p) { return int32_t(*p) - 128; }
    static constexpr float kScale = 1.0f / 128.0f;
    static constexpr bool kInteger = true;
    static constexpr int kBytes = 1;
};
struct S16 {
    static float At(const uint8_t* p) {
        int16_t v;
        memcpy(&v, p, 2);
        return float(v) / 32768.0f;
    }
    static int32_t Raw(const uint8_t* p) {
        int16_t v;
        memcpy(&v, p, 2);
        return v;
    }
    static constexpr float kScale = 1.0f / 32768.0f;
    static constexpr bool kInteger = true;
    static constexpr int kBytes = 2;
};
struct F32 {
    static constexpr bool kInteger = false;
    static float At(const uint8_t* p) {
        float v;
        memcpy(&v, p, 4);
        return v;
    }
    static constexpr int kBytes = 4;
};

#if defined(__x86_64__)
bool CpuHasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

// Mono integer data eight frames at a time where the processor has AVX2: the same products and sums in
// each lane as the four-frame walk. A step of at most two frames keeps each half's four frames and their
// neighbours within eight frames of its first, so one unaligned 16-byte read and a byte shuffle fetch
// them (no per-frame reads). Returns the frames written, a multiple of eight; stops early where a read
// would pass the buffer's end.
template <typename Sample>
[[gnu::target("avx2"), gnu::noinline]] int MonoRunAvx2(const uint8_t* data, uint32_t first, uint32_t frac0, uint32_t step,
                                                       int n, uint32_t length, float* o) {
    constexpr uint32_t kReadFrames = 16 / Sample::kBytes;
    const __m256 inv = _mm256_set1_ps(1.0f / 16384.0f), one = _mm256_set1_ps(1.0f), scale = _mm256_set1_ps(Sample::kScale);
    const __m256i mask = _mm256_set1_epi32(0x3FFF);
    const __m256i lanes = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(int32_t(step)));
    // Copies each lane's low byte into its four bytes.
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4, 4, 4, 8,
                                            8, 8, 8, 12, 12, 12, 12);
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        const uint32_t r0 = frac0 + uint32_t(k) * step, b0 = first + (r0 >> 14), b1 = first + ((r0 + 4 * step) >> 14);
        if (b1 + kReadFrames > length) break;
        const __m256i r = _mm256_add_epi32(_mm256_set1_epi32(int32_t(r0)), lanes);
        const __m256i base = _mm256_inserti128_si256(_mm256_set1_epi32(int32_t(b0 - first)), _mm_set1_epi32(int32_t(b1 - first)), 1);
        const __m256i offset = _mm256_sub_epi32(_mm256_srli_epi32(r, 14), base);
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + size_t(b0) * Sample::kBytes));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + size_t(b1) * Sample::kBytes));
        const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
        __m256i raw0, raw1;
        if constexpr (Sample::kBytes == 2) {
            // Each lane: the frame's two bytes, then its neighbour's.
            const __m256i pick = _mm256_add_epi32(_mm256_shuffle_epi8(_mm256_slli_epi32(offset, 1), spread), _mm256_set1_epi32(0x03020100));
            const __m256i pairs = _mm256_shuffle_epi8(bytes, pick);
            raw0 = _mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16);
            raw1 = _mm256_srai_epi32(pairs, 16);
        } else {
            // Each lane: the frame's byte and its neighbour's, each widened to 16 bits.
            const __m256i pick = _mm256_add_epi32(_mm256_shuffle_epi8(offset, spread), _mm256_set1_epi32(int32_t(0x80018000u)));
            const __m256i pairs = _mm256_shuffle_epi8(bytes, pick), bias = _mm256_set1_epi32(128);
            raw0 = _mm256_sub_epi32(_mm256_and_si256(pairs, _mm256_set1_epi32(0xFFFF)), bias);
            raw1 = _mm256_sub_epi32(_mm256_srli_epi32(pairs, 16), bias);
        }
        const __m256 s0 = _mm256_mul_ps(_mm256_cvtepi32_ps(raw0), scale);
        const __m256 s1 = _mm256_mul_ps(_mm256_cvtepi32_ps(raw1), scale);
        const __m256 t = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(r, mask)), inv);
        _mm256_storeu_ps(o + k, _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(one, t), s0), _mm256_mul_ps(t, s1)));
    }
    return k;
}

// Whole integer frames to floats, eight samples at a time with AVX2 (the same conversion and product).
template <typename Sample>
[[gnu::target("avx2"), gnu::noinline]] int ConvertAvx2(const uint8_t* p, int count, float* o) {
    const __m256 scale = _mm256_set1_ps(Sample::kScale);
    int j = 0;
    for (; j + 8 <= count; j += 8) {
        const __m128i in = Sample::kBytes == 2 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + size_t(j) * 2))
                                               : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + size_t(j)));
        const __m256i raw = Sample::kBytes == 2 ? _mm256_cvtepi16_epi32(in) : _mm256_sub_epi32(_mm256_cvtepu8_epi32(in), _mm256_set1_epi32(128));
        _mm256_storeu_ps(o + j, _mm256_mul_ps(_mm256_cvtepi32_ps(raw), scale));
    }
    return j;
}
#else
bool CpuHasAvx2() { return false; }
#endif

// Moves a read position that passed its buffer's end: round a looping buffer, else into the next queued
// buffer. False when the data ran out.
bool WrapPosition(const ALbuffer*& b, uint32_t& frame, bool looping) {
    while (frame >= uint32_t(b->length)) {
        if (b->length <= 0) return false;
        if (looping) {
            frame -= uint32_t(b->length);
        } else {
            if (!b->queueNext) return false;
            frame -= uint32_t(b->length);
            b = b->queueNext;
        }
    }
    return true;
}

// Resamples `frames` frames of the source from its position into `out`; returns the frames produced.
// UnitStep: a run of integer data that starts on a whole frame at a step of exactly one frame reads each
// frame with no neighbour: (1 - 0) * a + 0 * b is a when a is never -0 and always finite. Float data
// keeps the interpolating walk (-0, infinities and NaN make the sum differ from a).
template <int Channels, typename Sample, bool UnitStep>
int Resample(const ALsource& s, float pitch, int deviceFrequency, float* out, int frames) {
    const ALbuffer* b = s.currentBuffer;
    const uint32_t step = uint32_t(float(b->frequency) * pitch / float(deviceFrequency) * 16384.0f);
    uint32_t frame = s.positionFrames, fraction = s.fraction;
    const bool looping = s.looping != 0;
    if (!WrapPosition(b, frame, looping)) return 0;
    for (int i = 0; i < frames;) {
        // The run of output frames whose next frame lies inside the buffer needs no end checks: the same
        // arithmetic without them.
        const uint64_t at = uint64_t(frame) << 14 | fraction, inside = (uint64_t(b->length) - 1) << 14;
        if (at < inside) {
            const uint64_t run = step ? (inside - 1 - at) / step + 1 : uint64_t(frames - i);
            const int n = int(std::min<uint64_t>(run, uint64_t(frames - i)));
            const uint8_t* data = b->data;
            float* o = out + size_t(i) * Channels;
            int k = 0;
            if constexpr (UnitStep && Sample::kInteger) {
                if (step == 16384 && (at & 0x3FFF) == 0) {
                    const uint8_t* p = data + size_t(at >> 14) * Channels * Sample::kBytes;
                    int j = 0;
#if defined(__x86_64__)
                    if (CpuHasAvx2()) j = ConvertAvx2<Sample>(p, n * Channels, o);
#endif
                    for (; j < n * Channels; ++j) o[j] = float(Sample::Raw(p + size_t(j) * Sample::kBytes)) * Sample::kScale;
                    k = n;
                }
            }
#if defined(__SSE2__)
            // Mono integer data four frames at a time: the same products and sums in each lane (a
            // division by a power of two is the multiplication by its inverse).
            if constexpr (Channels == 1 && Sample::kInteger) {
                const uint32_t first = uint32_t(at >> 14), frac0 = uint32_t(at & 0x3FFF);
                if (uint64_t(n) * step + frac0 < (uint64_t(1) << 31)) {
#if defined(__x86_64__)
                    if (k == 0 && step <= 32768 && CpuHasAvx2()) k = MonoRunAvx2<Sample>(data, first, frac0, step, n, uint32_t(b->length), o);
#endif
                    const __m128 inv = _mm_set1_ps(1.0f / 16384.0f), one = _mm_set1_ps(1.0f), scale = _mm_set1_ps(Sample::kScale);
                    const __m128i mask = _mm_set1_epi32(0x3FFF);
                    for (; k + 4 <= n; k += 4) {
                        const uint32_t r0 = frac0 + uint32_t(k) * step, r1 = r0 + step, r2 = r1 + step, r3 = r2 + step;
                        const uint8_t* q0 = data + size_t(first + (r0 >> 14)) * Sample::kBytes;
                        const uint8_t* q1 = data + size_t(first + (r1 >> 14)) * Sample::kBytes;
                        const uint8_t* q2 = data + size_t(first + (r2 >> 14)) * Sample::kBytes;
                        const uint8_t* q3 = data + size_t(first + (r3 >> 14)) * Sample::kBytes;
                        __m128i raw0, raw1;
                        if constexpr (Sample::kBytes == 2) {
                            // A frame and the next one in one 32-bit read (both lie inside the buffer).
                            uint32_t w[4];
                            memcpy(&w[0], q0, 4);
                            memcpy(&w[1], q1, 4);
                            memcpy(&w[2], q2, 4);
                            memcpy(&w[3], q3, 4);
                            const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
                            raw0 = _mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16);
                            raw1 = _mm_srai_epi32(pairs, 16);
                        } else {
                            raw0 = _mm_setr_epi32(Sample::Raw(q0), Sample::Raw(q1), Sample::Raw(q2), Sample::Raw(q3));
                            raw1 = _mm_setr_epi32(Sample::Raw(q0 + Sample::kBytes), Sample::Raw(q1 + Sample::kBytes),
                                                  Sample::Raw(q2 + Sample::kBytes), Sample::Raw(q3 + Sample::kBytes));
                        }
                        const __m128 s0 = _mm_mul_ps(_mm_cvtepi32_ps(raw0), scale);
                        const __m128 s1 = _mm_mul_ps(_mm_cvtepi32_ps(raw1), scale);
                        const __m128i fr = _mm_and_si128(_mm_setr_epi32(int32_t(r0), int32_t(r1), int32_t(r2), int32_t(r3)), mask);
                        const __m128 t = _mm_mul_ps(_mm_cvtepi32_ps(fr), inv);
                        _mm_storeu_ps(o + k, _mm_add_ps(_mm_mul_ps(_mm_sub_ps(one, t), s0), _mm_mul_ps(t, s1)));
                    }
                }
            }
#endif
            // Each frame's position straight from the start of the run, so the frames do not wait on
            // one another; the sum is the one the step-by-step walk reaches.
            for (; k < n; ++k) {
                const uint64_t pos = at + uint64_t(k) * step;
                const uint8_t* p0 = data + size_t(pos >> 14) * Channels * Sample::kBytes;
                const float t = float(int32_t(pos & 0x3FFF)) / 16384.0f;
                for (int ch = 0; ch < Channels; ++ch)
                    o[k * Channels + ch] = (1.0f - t) * Sample::At(p0 + ch * Sample::kBytes) + t * Sample::At(p0 + (Channels + ch) * Sample::kBytes);
            }
            const uint64_t end = at + uint64_t(n) * step;
            frame = uint32_t(end >> 14);
            fraction = uint32_t(end & 0x3FFF);
            i += n;
            if (!WrapPosition(b, frame, looping)) return i - 1;
            continue;
        }
        const uint32_t length = uint32_t(b->length);
        uint32_t next = frame + 1;
        if (next >= length) next = looping ? next - length : frame;
        const uint8_t* p0 = b->data + size_t(frame) * Channels * Sample::kBytes;
        const uint8_t* p1 = b->data + size_t(next) * Channels * Sample::kBytes;
        const float t = float(fraction) / 16384.0f;
        for (int ch = 0; ch < Channels; ++ch)
            out[i * Channels + ch] = (1.0f - t) * Sample::At(p0 + ch * Sample::kBytes) + t * Sample::At(p1 + ch * Sample::kBytes);
        fraction += step;
        frame += fraction >> 14;
        fraction &= 0x3FFF;
        // The frame just written is not counted when the data ends after it.
        if (!WrapPosition(b, frame, looping)) return i;
        ++i;
    }
    return frames;
}

using Resampler = int (*)(const ALsource&, float, int, float*, int);

template <bool UnitStep>
Resampler PickResampler(int channels, int bytes) {
    if (channels == 1 && bytes == 1) return Resample<1, U8, UnitStep>;
    if (channels == 1 && bytes == 2) return Resample<1, S16, UnitStep>;
    if (channels == 1 && bytes == 4) return Resample<1, F32, UnitStep>;
    if (channels == 2 && bytes == 1) return Resample<2, U8, UnitStep>;
    if (channels == 2 && bytes == 2) return Resample<2, S16, UnitStep>;
    if (channels == 2 && bytes == 4) return Resample<2, F32, UnitStep>;
    return nullptr;
}

float StereoWeight(int i, int outputChannels, int j) {
    switch (outputChannels) {
        case 1: return 0.5f;
        case 2: return i == j ? 1.0f : 0.0f;
        case 4: return (i == 0 && (j == 0 || j == 2)) || (i == 1 && (j == 1 || j == 3)) ? 1.0f : 0.0f;
        case 6:
            if (j == 2 || j == 3) return 0.5f;
            return (i == 0 && (j == 0 || j == 4)) || (i == 1 && (j == 1 || j == 5)) ? 1.0f : 0.0f;
        case 8:
            if (j == 2 || j == 3) return 0.5f;
            return (i == 0 && (j == 0 || j == 4 || j == 6)) || (i == 1 && (j == 1 || j == 5 || j == 7)) ? 1.0f : 0.0f;
        default: return 0.0f;
    }
}
}  // namespace

int ALu_Resample(const ALsource& source, float pitch, int deviceFrequency, float* out, int frames, bool unitStep) {
    const ALbuffer* b = source.currentBuffer;
    if (!b) return 0;
    const int channels = AL_ChannelsFromFormat(b->format), bytes = AL_BytesFromFormat(b->format);
    const Resampler resample = unitStep ? PickResampler<true>(channels, bytes) : PickResampler<false>(channels, bytes);
    return resample ? resample(source, pitch, deviceFrequency, out, frames) : 0;
}

void ALu_ResetState() { g_Scratch = MixScratch{}; }

void ALu_SetupSpeakers(ALCdevice_struct* device) {
    std::vector<Speaker> speakers;
    bool lfe = false;
    switch (device->format) {
        case 0x1100: case 0x1101: case 0x10010:
            speakers = {{kChanFrontCenter, 0}};
            break;
        case 0x1204: case 0x1205: case 0x1206:
            speakers = {{kChanBackLeft, -135}, {kChanFrontLeft, -45}, {kChanFrontRight, 45}, {kChanBackRight, 135}};
            break;
        case 0x120A: case 0x120B: case 0x120C:
            speakers = {{kChanBackLeft, -110}, {kChanFrontLeft, -30}, {kChanFrontCenter, 0}, {kChanFrontRight, 30}, {kChanBackRight, 110}};
            break;
        case 0x120D: case 0x120E: case 0x120F:
            speakers = {{kChanSideLeft, -90}, {kChanFrontLeft, -30}, {kChanFrontCenter, 0}, {kChanFrontRight, 30},
                        {kChanSideRight, 90}, {kChanBackCenter, 180}};
            break;
        case 0x1210: case 0x1211: case 0x1212:
            speakers = {{kChanBackLeft, -150}, {kChanSideLeft, -90}, {kChanFrontLeft, -30}, {kChanFrontCenter, 0},
                        {kChanFrontRight, 30}, {kChanSideRight, 90}, {kChanBackRight, 150}};
            lfe = true;
            break;
        default:
            speakers = {{kChanFrontLeft, -90}, {kChanFrontRight, 90}};
            break;
    }
    const int n = int(speakers.size());
    float angle[kChanCount] = {};
    for (int i = 0; i < kChanCount; ++i) device->speakerMap[i] = 0;
    for (int i = 0; i < n; ++i) {
        device->speakerMap[i] = speakers[size_t(i)].channel;
        angle[i] = speakers[size_t(i)].degrees * kPi / 180.0f;
    }
    if (lfe) device->speakerMap[n] = kChanLFE;
    device->panningChannels = n + (lfe ? 1 : 0);
    const int* map = device->speakerMap;
    for (int p = 0; p < kPanDirections; ++p) {
        float* g = device->panningTable[p];
        for (int c = 0; c < kChanCount; ++c) g[c] = 0.0f;
        if (n == 1) {
            g[map[0]] = 1.0f;
            continue;
        }
        float a;
        if (p < 128) a = std::atan(float(p) / float(128 - p));
        else if (p < 256) a = std::atan(float(p - 128) / float(256 - p)) + kPi / 2;
        else if (p < 384) a = std::atan(float(p - 256) / float(384 - p)) - kPi;
        else a = std::atan(float(p - 384) / float(512 - p)) - kPi / 2;
        int k = 0;
        while (k < n - 1 && !(angle[k] <= a && a < angle[k + 1])) ++k;
        if (k < n - 1) {
            const float t = (a - angle[k]) * (kPi / 2) / (angle[k + 1] - angle[k]);
            g[map[k]] = std::cos(t);
            g[map[k + 1]] = std::sin(t);
        } else {
            const float wrapped = a < angle[0] ? a + 2 * kPi : a;
            const float t = (wrapped - angle[n - 1]) * (kPi / 2) / (angle[0] + 2 * kPi - angle[n - 1]);
            g[map[n - 1]] = std::cos(t);
            g[map[0]] = std::sin(t);
        }
    }
}

void ALu_CalcSourceParams(const ALsource* source, const ALCcontext* context, const ALCdevice_struct* device,
                          float gain, float out[kChanCount + 1]) {
    const ALsource& s = *source;
    float p[3] = {s.position[0], s.position[1], s.position[2]};
    float v[3] = {s.velocity[0], s.velocity[1], s.velocity[2]};
    float dir[3] = {s.direction[0], s.direction[1], s.direction[2]};
    float l[3] = {0, 0, 0};
    if (!s.relative) {
        float f[3] = {context->listenerFacing[0], context->listenerFacing[1], context->listenerFacing[2]};
        float u[3] = {context->listenerUp[0], context->listenerUp[1], context->listenerUp[2]};
        Normalise(f);
        Normalise(u);
        float r[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
        Normalise(r);
        for (int i = 0; i < 3; ++i) {
            p[i] -= context->listenerPosition[i];
            l[i] = context->listenerVelocity[i];
        }
        ToListenerSpace(p, r, u, f);
        ToListenerSpace(dir, r, u, f);
        ToListenerSpace(v, r, u, f);
        ToListenerSpace(l, r, u, f);
    }
    const float d = std::sqrt(Dot(p, p));
    float toListener[3] = {-p[0], -p[1], -p[2]};
    if (d != 0.0f)
        for (float& c : toListener) c /= d;

    const float attenuation = Attenuation(s, d);

    Normalise(dir);
    const float angle = std::acos(Dot(toListener, dir)) * 180.0f / kPi;
    float cone = 1.0f;
    if (s.coneInnerAngle <= angle && angle <= s.coneOuterAngle)
        cone = 1.0f + (angle - s.coneInnerAngle) / (s.coneOuterAngle - s.coneInnerAngle) * (s.coneOuterGain - 1.0f);
    else if (angle > s.coneOuterAngle)
        cone = s.coneOuterGain;

    float g = std::min(gain * attenuation * cone, s.maxGain);
    g = std::max(g, s.minGain) * context->listenerGain;

    float pitch = s.pitch;
    const float f = s.dopplerFactor * context->dopplerFactor;
    if (f != 0.0f) {
        const float c = context->speedOfSound * context->dopplerVelocity;
        const float k = c / f;
        auto clampV = [k](float x) { return x >= k ? k - 1.0f : x <= -k ? 1.0f - k : x; };
        const float vs = clampV(Dot(toListener, v)), vl = clampV(Dot(toListener, l));
        pitch = s.pitch * (c - vl * f) / (c - vs * f);
    }

    const float q = std::max(d, s.referenceDistance);
    float x = p[0], z = p[2];
    if (q > 0.0f) x /= q, z /= q;
    const float sum = std::fabs(x) + std::fabs(z);
    int index = sum > 0.0f ? int(std::fabs(x) * 128.0f / sum + 0.5f) : 0;
    if (z > 0.0f) index = 256 - index;
    if (x < 0.0f) index = 512 - index;
    index = ((index % kPanDirections) + kPanDirections) % kPanDirections;
    const float w = std::sqrt(x * x + z * z);
    const float ambient = 1.0f / std::sqrt(float(device->panningChannels));
    for (int i = 0; i < kChanCount; ++i) out[i] = 0.0f;
    for (int i = 0; i < device->panningChannels && i < kChanCount; ++i)
        out[i] = (device->panningTable[index][device->speakerMap[i]] * w + ambient * (1.0f - w)) * g;
    out[kChanCount] = pitch;
}

namespace {
// One output channel's gain across a block: g + step x f for the first `ramped` frames (each frame's gain
// straight from the start of the ramp, so frames do not wait on one another), then `after`; a gain of
// 0.001 or less after the ramp adds nothing and reads as 0.
struct GainRamp {
    float g, step, after;
    int ramped;
    GainRamp(float from, float to, int rampLength, int frames) : g(from), step(0.0f), after(from), ramped(0) {
        step = rampLength > 0 ? (to - from) / float(rampLength) : 0.0f;
        if (std::fabs(step) > 1.1920929e-7f) {
            ramped = std::min(frames, rampLength);
            if (ramped == rampLength) after = to;
        } else {
            step = 0.0f;
        }
        if (!(std::fabs(after) > 0.001f)) after = 0.0f;
    }
    float At(int f) const { return f < ramped ? g + step * float(f) : after; }
};
}  // namespace

namespace {
#if defined(__x86_64__)
// A mono source on a stereo output eight frames at a time with AVX2: the same products and sums as the
// four-frame walk. Held gains (no ramp in this block, the usual case) skip choosing each frame's gain:
// it is `after` throughout. Returns the frames mixed, a multiple of eight.
template <bool Ramped>
[[gnu::target("avx2"), gnu::noinline]] int MixMonoStereoAvx2(const GainRamp& left, const GainRamp& right, const float* in,
                                                             float* out, int frames) {
    const __m256 lg = _mm256_set1_ps(left.g), ls = _mm256_set1_ps(left.step), la = _mm256_set1_ps(left.after);
    const __m256 rg = _mm256_set1_ps(right.g), rs = _mm256_set1_ps(right.step), ra = _mm256_set1_ps(right.after);
    const __m256 lr = _mm256_set1_ps(float(left.ramped)), rr = _mm256_set1_ps(float(right.ramped));
    const __m256 eight = _mm256_set1_ps(8.0f);
    __m256 index = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
    int f = 0;
    for (; f + 8 <= frames; f += 8, index = _mm256_add_ps(index, eight)) {
        __m256 gl = la, gr = ra;
        if constexpr (Ramped) {
            const __m256 lm = _mm256_cmp_ps(index, lr, _CMP_LT_OQ), rm = _mm256_cmp_ps(index, rr, _CMP_LT_OQ);
            gl = _mm256_blendv_ps(la, _mm256_add_ps(lg, _mm256_mul_ps(ls, index)), lm);
            gr = _mm256_blendv_ps(ra, _mm256_add_ps(rg, _mm256_mul_ps(rs, index)), rm);
        }
        const __m256 x = _mm256_loadu_ps(in + f);
        const __m256 l = _mm256_mul_ps(gl, x), r = _mm256_mul_ps(gr, x);
        // Frames 0 1 | 4 5 and 2 3 | 6 7 interleaved, then put in order.
        const __m256 a = _mm256_unpacklo_ps(l, r), b = _mm256_unpackhi_ps(l, r);
        float* o = out + 2 * f;
        _mm256_storeu_ps(o, _mm256_add_ps(_mm256_loadu_ps(o), _mm256_permute2f128_ps(a, b, 0x20)));
        _mm256_storeu_ps(o + 8, _mm256_add_ps(_mm256_loadu_ps(o + 8), _mm256_permute2f128_ps(a, b, 0x31)));
    }
    return f;
}
#endif
}  // namespace

void ALu_MixRamp(int sourceChannels, const float* in, int outputChannels, float* out, const float* previousGains,
                 const float* targetGains, int rampLength, int frames) {
    // A mono source on a stereo output (the usual voice): both channels in one walk.
    if (sourceChannels == 1 && outputChannels == 2) {
        const GainRamp left(previousGains[0], targetGains[0], rampLength, frames);
        const GainRamp right(previousGains[1], targetGains[1], rampLength, frames);
        if (left.ramped == 0 && right.ramped == 0 && left.after == 0.0f && right.after == 0.0f) return;
        int f = 0;
#if defined(__x86_64__)
        if (CpuHasAvx2())
            f = left.ramped || right.ramped ? MixMonoStereoAvx2<true>(left, right, in, out, frames)
                                            : MixMonoStereoAvx2<false>(left, right, in, out, frames);
#endif
#if defined(__SSE2__)
        // The same products and sums as the walk below, four frames at a time.
        const __m128 lg = _mm_set1_ps(left.g), ls = _mm_set1_ps(left.step), la = _mm_set1_ps(left.after);
        const __m128 rg = _mm_set1_ps(right.g), rs = _mm_set1_ps(right.step), ra = _mm_set1_ps(right.after);
        const __m128 lr = _mm_set1_ps(float(left.ramped)), rr = _mm_set1_ps(float(right.ramped));
        __m128 index = _mm_add_ps(_mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f), _mm_set1_ps(float(f)));
        const __m128 four = _mm_set1_ps(4.0f);
        for (; f + 4 <= frames; f += 4, index = _mm_add_ps(index, four)) {
            const __m128 lm = _mm_cmplt_ps(index, lr), rm = _mm_cmplt_ps(index, rr);
            const __m128 gl = _mm_or_ps(_mm_and_ps(lm, _mm_add_ps(lg, _mm_mul_ps(ls, index))), _mm_andnot_ps(lm, la));
            const __m128 gr = _mm_or_ps(_mm_and_ps(rm, _mm_add_ps(rg, _mm_mul_ps(rs, index))), _mm_andnot_ps(rm, ra));
            const __m128 x = _mm_loadu_ps(in + f);
            const __m128 l = _mm_mul_ps(gl, x), r = _mm_mul_ps(gr, x);
            float* o = out + 2 * f;
            _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_unpacklo_ps(l, r)));
            _mm_storeu_ps(o + 4, _mm_add_ps(_mm_loadu_ps(o + 4), _mm_unpackhi_ps(l, r)));
        }
#endif
        for (; f < frames; ++f) {
            out[2 * f] += left.At(f) * in[f];
            out[2 * f + 1] += right.At(f) * in[f];
        }
        return;
    }
    for (int i = 0; i < sourceChannels; ++i) {
        for (int j = 0; j < outputChannels; ++j) {
            const float w = sourceChannels == 1 ? 1.0f : StereoWeight(i, outputChannels, j);
            const GainRamp ramp(previousGains[j] * w, targetGains[j] * w, rampLength, frames);
            int f = 0;
            for (; f < ramp.ramped; ++f) out[f * outputChannels + j] += ramp.At(f) * in[f * sourceChannels + i];
            if (ramp.after != 0.0f)
                for (; f < frames; ++f) out[f * outputChannels + j] += ramp.after * in[f * sourceChannels + i];
        }
    }
}

void ALu_MixBlock(ALCdevice_struct* device, void* output, int frames) {
    ALCcontext* c = alcGetCurrentContext();
    if (!c || frames <= 0) return;
    MutexLock hold(c->lock);
    MixScratch& m = g_Scratch;
    m.playing.clear();
    int widest = 1;
    for (ALsource* s = c->sourcesHead; s; s = s->next)
        if (s->state == AL_PLAYING && s->currentBuffer && (s->listenerMask & device->listenerMask)) {
            m.playing.push_back(s);
            widest = std::max(widest, AL_ChannelsFromFormat(s->currentBuffer->format));
        }
    const int outChannels = AL_ChannelsFromFormat(device->format), outBytes = AL_BytesFromFormat(device->format);
    const size_t blockFloats = size_t(frames) * size_t(std::max(outChannels, 1));
    if (m.block.size() < blockFloats) m.block.resize(blockFloats);
    if (m.source.size() < size_t(frames) * size_t(widest)) m.source.resize(size_t(frames) * size_t(widest));
    std::fill(m.block.begin(), m.block.begin() + ptrdiff_t(blockFloats), 0.0f);

    const int64_t lastMix = AudioLibrary_LastMixTime();
    for (ALsource* s : m.playing) {
        const ALbuffer* b = s->currentBuffer;
        int delay = 0;
        s->startFrames = 0;
        if (s->positionFrames == 0 && lastMix != 0) {
            const int64_t due = (s->playTime - lastMix) * b->frequency / 1000000;
            if (due > 0 && due < frames) {
                delay = int(due);
                s->startFrames = frames - delay;
            }
        }
        const int mixed = frames - delay;
        int ramp = mixed;
        if (s->justStarted) {
            // A source that starts does not fade in: its first gains are already the target.
            s->appliedGain = s->gain;
            ALu_CalcSourceParams(s, c, device, s->gain, s->previousGains);
            s->justStarted = 0;
            ramp = 0;
        }
        float target[kChanCount + 1];
        ALu_CalcSourceParams(s, c, device, s->gain, target);
        const int channels = AL_ChannelsFromFormat(b->format), bytes = AL_BytesFromFormat(b->format);
        const Resampler resample = PickResampler<true>(channels, bytes);
        if (!resample) {
            DebugConsole()->Output("no mixing function for %d source channels %d source bytes\n", channels, bytes);
            continue;
        }
        const int produced = resample(*s, target[kChanCount], device->frequency, m.source.data(), mixed);
        ALu_MixRamp(channels, m.source.data(), outChannels, m.block.data() + size_t(delay) * size_t(outChannels),
                    s->previousGains, target, ramp, std::min(produced, mixed));
        memcpy(s->previousGains, target, sizeof target);
        s->appliedGain = s->gain;
    }

    if (outBytes == 2) {
        auto* out = static_cast<int16_t*>(output);
        for (size_t i = 0; i < blockFloats; ++i) {
            const float x = m.block[i] * 32768.0f;
            out[i] = x >= 32767.0f ? int16_t(32767) : x <= -32768.0f ? int16_t(-32768) : int16_t(x);
        }
    } else if (outBytes == 4) {
        memcpy(output, m.block.data(), blockFloats * sizeof(float));
    }
    AudioLibrary_SetLastMixTime(Timing_Time());
}

void ALu_UpdateSources(ALCdevice_struct* device, int frames) {
    ALCcontext* c = alcGetCurrentContext();
    if (!c) return;
    MutexLock hold(c->lock);
    for (ALsource* s = c->sourcesHead; s; s = s->next) {
        if (s->state != AL_PLAYING || !s->currentBuffer) continue;
        const int n = s->startFrames > 0 ? s->startFrames : frames;
        s->startFrames = 0;  // counted once: a later pass that skips the source must not reuse it
        const ALbuffer* b = s->currentBuffer;
        const uint64_t step = uint64_t(float(b->frequency) * s->pitch / float(device->frequency) * 16384.0f);
        const uint64_t fraction = uint64_t(s->fraction) + step * uint64_t(n);
        uint64_t position = uint64_t(s->positionFrames) + (fraction >> 14);
        s->fraction = uint32_t(fraction & 0x3FFF);
        while (s->currentBuffer && position >= uint64_t(s->currentBuffer->length)) {
            const uint64_t length = uint64_t(s->currentBuffer->length);
            if (s->looping && length > 0) {
                position %= length;
            } else if (s->queueHead && length > 0) {
                position -= length;
                ++s->buffersProcessed;
                s->currentBuffer = s->currentBuffer->queueNext;
                if (!s->currentBuffer) {
                    position = 0;
                    s->state = AL_STOPPED;
                }
            } else {
                position = 0;
                s->state = AL_STOPPED;
                break;
            }
        }
        s->positionFrames = uint32_t(position);
    }
}

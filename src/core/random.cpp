#include "core/random.h"

namespace {

uint32_t base_seed = 1;
thread_local uint32_t state = 1;

uint32_t mix(uint32_t h) {
    // Murmur3 finaliser: turns nearby seeds into unrelated streams.
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

}  // namespace

int rand15() {
    // The classic linear congruential step, keeping bits 16..30.
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) & 0x7fffu);
}

void seed_rand15(uint32_t seed) {
    base_seed = seed;
    state = seed;
}

RandState stream_state(uint32_t a, uint32_t b, uint32_t c) {
    // mix(0) is 0: c = 0 keeps the two-part streams as they were.
    return mix(base_seed ^ mix(a * 0x9e3779b9u ^ mix(b + 0x632be5abu)) ^ mix(c * 0x27d4eb2fu));
}

void seed_rand15_stream(uint32_t a, uint32_t b, uint32_t c) { state = stream_state(a, b, c); }

RandState rand15_state() { return state; }

void set_rand15_state(RandState s) { state = s; }

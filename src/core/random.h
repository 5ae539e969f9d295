#pragma once
// The tracing random generator: 15-bit results (0..32767) from per-thread state,
// so render threads neither share nor lock it.
#include <cstdint>

inline constexpr int kRandMax = 32767;
inline constexpr float kInvRandMax = 1.0f / 32767.0f;  // 3.0518509e-05

int rand15();

// Seeds the calling thread and remembers the seed as the base of every stream.
void seed_rand15(uint32_t seed);

// Re-seeds the calling thread from (base seed, a, b, c): the normal engine starts each
// row from (frame, row) so that renders repeat exactly whatever the thread count; the
// other engines give their own number as c, so that their streams differ from its.
void seed_rand15_stream(uint32_t a, uint32_t b, uint32_t c = 0);

// A stream's whole state: one thread carries several streams on in turn by switching
// between their states (the normal engine shades two rows, each from its own stream).
using RandState = uint32_t;
RandState stream_state(uint32_t a, uint32_t b, uint32_t c = 0);  // what seed_rand15_stream starts from
RandState rand15_state();
void set_rand15_state(RandState s);

#pragma once
#include <cstdint>

// G.711 companding (A-law and mu-law) of 16-bit linear samples, computed by the ITU algorithm rather
// than from tables. Encoding keeps the top 13 (A-law) or 14 (mu-law) bits; decoding gives the
// middle of the quantisation step.
uint8_t LinearToAlaw(int16_t sample);
int16_t AlawToLinear(uint8_t code);
uint8_t LinearToUlaw(int16_t sample);
int16_t UlawToLinear(uint8_t code);

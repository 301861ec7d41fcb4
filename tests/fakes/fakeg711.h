#pragma once
#include <cstdint>
#include <string>
#include <vector>

// G.711 companding written from the ITU-T recommendation's tables (segments, quantisation steps and
// the bit inversions), apart from the player plug-in's code, so a fault in either shows against the
// other. Samples are 16-bit linear PCM; the recommendation's 13-bit (A-law) and 14-bit (mu-law)
// values are their top bits.
namespace FakeG711 {
uint8_t AlawFromLinear(int16_t sample);
int16_t LinearFromAlaw(uint8_t code);
uint8_t MulawFromLinear(int16_t sample);
int16_t LinearFromMulaw(uint8_t code);

// The audio codec numbers of the stream head (1 A-law, 2 mu-law, 3 16-bit PCM); 0 names none.
enum Codec : uint32_t { kNone = 0, kAlaw = 1, kMulaw = 2, kPcm16 = 3 };
// "G.711 A-law", "G.711 mu-law", "PCM16", or "codec N".
std::string CodecName(uint32_t codec);
// Samples into the codec's bytes, and back; a codec other than 1, 2 and 3 is taken as A-law, as a
// player without a head does. A trailing odd byte of PCM is dropped.
std::string Encode(uint32_t codec, const int16_t* samples, size_t count);
std::vector<int16_t> Decode(uint32_t codec, const std::string& bytes);
}

#include "video/yuv.h"

namespace rowfall::video {
namespace {

// BT.709's weights of red, green and blue, in 65536ths, scaled to the video range: Y takes 219
// steps over full brightness, U and V 224 steps over their full swing.
constexpr int kYr = 11966, kYg = 40254, kYb = 4064;
constexpr int kUr = -6596, kUg = -22189, kUb = 28784;
constexpr int kVr = 28784, kVg = -26145, kVb = -2639;
constexpr int kHalf = 1 << 15;

inline int Red(uint32_t p) {
  return static_cast<int>((p >> 16) & 0xFF);
}
inline int Green(uint32_t p) {
  return static_cast<int>((p >> 8) & 0xFF);
}
inline int Blue(uint32_t p) {
  return static_cast<int>(p & 0xFF);
}

inline uint8_t Luma(int r, int g, int b) {
  return static_cast<uint8_t>(16 + ((kYr * r + kYg * g + kYb * b + kHalf) >> 16));
}
// From the sums of four pixels' components: the average's U and V.
inline uint8_t ChromaU(int r4, int g4, int b4) {
  return static_cast<uint8_t>(128 + ((kUr * r4 + kUg * g4 + kUb * b4 + 4 * kHalf) >> 18));
}
inline uint8_t ChromaV(int r4, int g4, int b4) {
  return static_cast<uint8_t>(128 + ((kVr * r4 + kVg * g4 + kVb * b4 + 4 * kHalf) >> 18));
}

}  // namespace

Yuv YuvOf(uint32_t rgb) {
  const int r = Red(rgb), g = Green(rgb), b = Blue(rgb);
  return {Luma(r, g, b), ChromaU(4 * r, 4 * g, 4 * b), ChromaV(4 * r, 4 * g, 4 * b)};
}

void ConvertRowPair(const uint32_t* top, const uint32_t* bottom, int width, uint8_t* yTop,
                    uint8_t* yBottom, uint8_t* u, uint8_t* v) {
  for (int x = 0; x < width; x += 2) {
    const uint32_t a = top[x], b = top[x + 1], c = bottom[x], d = bottom[x + 1];
    yTop[x] = Luma(Red(a), Green(a), Blue(a));
    yTop[x + 1] = Luma(Red(b), Green(b), Blue(b));
    yBottom[x] = Luma(Red(c), Green(c), Blue(c));
    yBottom[x + 1] = Luma(Red(d), Green(d), Blue(d));
    const int r4 = Red(a) + Red(b) + Red(c) + Red(d);
    const int g4 = Green(a) + Green(b) + Green(c) + Green(d);
    const int b4 = Blue(a) + Blue(b) + Blue(c) + Blue(d);
    u[x / 2] = ChromaU(r4, g4, b4);
    v[x / 2] = ChromaV(r4, g4, b4);
  }
}

}  // namespace rowfall::video

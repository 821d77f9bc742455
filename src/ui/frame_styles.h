#pragma once
// The frame character sets: top-left corner, top edge, top-right corner, left edge,
// right edge, bottom-left corner, bottom edge, bottom-right corner (code page 866).

#include <array>
#include <cstdint>

namespace tivelka {

struct FrameStyle {
  uint8_t index = 0;
  friend bool operator==(const FrameStyle&, const FrameStyle&) = default;
};

inline constexpr FrameStyle kFrameDouble{0};  // every window of the system
inline constexpr FrameStyle kFrameSingle{1};
inline constexpr FrameStyle kFrameDoubleHorizontal{2};
inline constexpr FrameStyle kFrameDoubleVertical{3};
inline constexpr FrameStyle kFrameLightShade{4};
inline constexpr FrameStyle kFrameMediumShade{5};
inline constexpr FrameStyle kFrameDarkShade{6};
inline constexpr FrameStyle kFrameSolid{7};
inline constexpr FrameStyle kFrameHalfBlock{8};
inline constexpr FrameStyle kFrameHalfBlockSolidSides{9};

struct FrameCharacters {
  uint8_t topLeft, top, topRight, left, right, bottomLeft, bottom, bottomRight;
};

inline constexpr std::array<FrameCharacters, 10> kFrameCharacters{{
    {0xC9, 0xCD, 0xBB, 0xBA, 0xBA, 0xC8, 0xCD, 0xBC},
    {0xDA, 0xC4, 0xBF, 0xB3, 0xB3, 0xC0, 0xC4, 0xD9},
    {0xD5, 0xCD, 0xB8, 0xB3, 0xB3, 0xD4, 0xCD, 0xBE},
    {0xD6, 0xC4, 0xB7, 0xBA, 0xBA, 0xD3, 0xC4, 0xBD},
    {0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0, 0xB0},
    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1},
    {0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2, 0xB2},
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},
    {0xDC, 0xDC, 0xDC, 0xDD, 0xDE, 0xDF, 0xDF, 0xDF},
    {0xDC, 0xDC, 0xDC, 0xDB, 0xDB, 0xDF, 0xDF, 0xDF},
}};

// The characters of a style; an unknown style draws as the double frame.
constexpr const FrameCharacters& frameCharacters(FrameStyle style) {
  return kFrameCharacters[style.index < kFrameCharacters.size() ? style.index : 0];
}

}  // namespace tivelka

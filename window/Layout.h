/// \file
/// The window's scale unit, the twip (1/1440 inch), the client area at
/// design time, and the rule that places the text box in the client area.
#pragma once

namespace zelkarin {

inline constexpr int kTwipsPerInch = 1440;

/// The client area when the window first shows: 12750 x 6285 twips (850 x 419
/// pixels at 96 DPI).
inline constexpr int kClientWidthTwips = 12750;
inline constexpr int kClientHeightTwips = 6285;

/// Pixels <-> twips at a DPI, rounded to the nearest.
int TwipsToPixels(int twips, double dpi);
int PixelsToTwips(int pixels, double dpi);

/// The text box's place in twips. Width and height are never negative.
struct Placement {
  int top = 0;
  int left = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Placement&) const = default;
};

/// The margin of the text box on every side of the client area.
inline constexpr int kTextBoxMargin = 50;

/// Form_Resize: the four settings of the resize rule for a client area of
/// the given size (twips), each made on its own in this order: top = 50,
/// left = 50, width = client width - 100, height = client height - 100. A
/// width or height that would be negative is not applied: `current` keeps
/// its value.
Placement ApplyResizeRule(Placement current, int clientWidth, int clientHeight);

}  // namespace zelkarin

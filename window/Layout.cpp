#include "window/Layout.h"

#include <cmath>

namespace zelkarin {

int TwipsToPixels(int twips, double dpi) {
  return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch));
}

int PixelsToTwips(int pixels, double dpi) {
  return static_cast<int>(std::lround(pixels * kTwipsPerInch / dpi));
}

namespace {

// One setting of a size: applied when it is a valid size, skipped otherwise.
void SetSize(int& slot, int value) {
  if (value >= 0) slot = value;
}

}  // namespace

Placement ApplyResizeRule(Placement current, int clientWidth, int clientHeight) {
  current.top = kTextBoxMargin;
  current.left = kTextBoxMargin;
  SetSize(current.width, clientWidth - 2 * kTextBoxMargin);
  SetSize(current.height, clientHeight - 2 * kTextBoxMargin);
  return current;
}

}  // namespace zelkarin

#pragma once

namespace NSGlobals {

// A rectangle laid out as the toolbar's geometry calls take it: origin, then size.
struct NSRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

inline NSRect NSMakeRect(double x, double y, double width, double height) { return NSRect{x, y, width, height}; }

}  // namespace NSGlobals

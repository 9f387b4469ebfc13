#pragma once

#include <QCursor>

namespace dokarscan::imaging {

// The viewer's cursor numbers.
inline constexpr int kCursorHandOpened = 100;
inline constexpr int kCursorHandClosed = 101;
inline constexpr int kCursorTurnRight = 110;
inline constexpr int kCursorTurn180 = 111;
inline constexpr int kCursorTurnLeft = 112;
inline constexpr int kCursorZoomRect = 113;
inline constexpr int kCursorMagnifier = 114;

// The cursor of that number, drawn from the tool glyphs; the arrow for others.
QCursor ViewerCursor(int number);

}  // namespace dokarscan::imaging

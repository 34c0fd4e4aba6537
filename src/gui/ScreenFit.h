#pragma once
// Windows laid out for an ordinary screen still open whole on a small or strongly scaled one
// (a 1024 x 768 screen at twice the size leaves 512 x 384): when a window is shown and its frame
// would not fit in the screen's free area, a resizable window is shrunk, and a window of fixed
// size keeps its layout inside a scroll area of the screen's size; then it is moved inside.

class QWidget;

namespace vellicor {

// Watches `window` (a top-level widget) and fits it each time it is shown.
void FitOnScreenWhenShown(QWidget* window);

// Fits `window` now: its size and place, within the free area of the screen it is on.
void FitOnScreen(QWidget* window);

}  // namespace vellicor

#pragma once
// The program's own pictures, drawn rather than stored: the maker's mark and the
// product's wordmark (shown on the main form, the version box and the quick-mode
// dialog), the question icon of the warning, and the application icon.

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

namespace vellicor {

// Sizes in dialog units; the pictures scale with the dialog font like the controls.
inline constexpr int kMakerMarkWidthDlu = 52;
inline constexpr int kMakerMarkHeightDlu = 26;
inline constexpr int kWordmarkWidthDlu = 102;
inline constexpr int kWordmarkHeightDlu = 22;
// The question icon keeps its pixel size, as icons do.
inline constexpr int kQuestionIconPixels = 32;

// `size` in device-independent pixels; `ratio` is the screen's device pixel ratio.
QPixmap MakerMarkPixmap(QSize size, qreal ratio);
QPixmap WordmarkPixmap(QSize size, qreal ratio);
QPixmap QuestionIconPixmap(qreal ratio);

// Shapes only, no text: it can be drawn without a running application (the icon
// file installed beside the program is made this way at build time).
QImage AppIconImage(int pixels);
QIcon AppIcon();

}  // namespace vellicor

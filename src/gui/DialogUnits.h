#pragma once
// Geometry in dialog units: every window of the program is laid out in units of its
// font, so that a larger or smaller font scales the whole layout with its text.

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace vellicor {

// The point size of the dialog font. At 9 points the wide default sans rounds its
// horizontal base unit down (7.4 -> 7) and several fixed-width texts no longer fit
// their boxes (the warning's question loses its last line); at 8 points the base
// units are 7 x 13 and every text fits.
inline constexpr int kDialogFontPointSize = 8;

// The platform's default sans at the dialog size.
QFont DialogFont();

class DialogUnits {
  public:
    // Horizontal base: half the average advance of "A".."Z", "a".."z", rounded as the
    // classic dialog manager rounds it; vertical base: the font's height.
    static DialogUnits ForFont(const QFont& font);
    DialogUnits(int baseX, int baseY) : baseX_(baseX), baseY_(baseY) {}

    int BaseX() const { return baseX_; }
    int BaseY() const { return baseY_; }

    int X(int dlu) const;
    int Y(int dlu) const;
    QPoint Point(int x, int y) const { return {X(x), Y(y)}; }
    QSize Size(int cx, int cy) const { return {X(cx), Y(cy)}; }
    // Each edge is mapped on its own, so that adjacent controls share their edges.
    QRect Rect(int x, int y, int cx, int cy) const;

    // Places `widget` at (x, y) with size cx x cy, all in dialog units.
    void Place(QWidget* widget, int x, int y, int cx, int cy) const;

  private:
    int baseX_;
    int baseY_;
};

}  // namespace vellicor

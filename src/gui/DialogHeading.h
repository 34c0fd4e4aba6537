#pragma once
// The logo block every window of the program opens with: the maker's mark and the wordmark,
// and in the mode dialogs the dialog's title centred under them.

#include <QPoint>
#include <QString>

class QWidget;

namespace vellicor {

class DialogUnits;

// The maker's mark and the wordmark with their top-left corners at `mark` and `wordmark`,
// in dialog units.
void AddLogo(QWidget* parent, const DialogUnits& du, QPoint mark, QPoint wordmark);
// The logo where the mode dialogs show it and `title` centred under it across a dialog
// `width` units wide, its top at `titleY`.
// A dialog's caption: what it does, then the program's name, as the main window's is made.
QString DialogTitle(const QString& what);
void AddDialogHeading(QWidget* parent, const DialogUnits& du, const char* title, int width,
                      int titleY = 33);

}  // namespace vellicor

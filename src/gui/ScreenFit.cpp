#include "gui/ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace vellicor {
namespace {

const char kContentsName[] = "screenFitContents";
// Set on a window whose contents scroll already.
const char kScrolledProperty[] = "screenFitScrolled";

QRect FreeArea(const QWidget* window) {
    const QScreen* screen = window->screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

// The room left for the window itself once its frame (known after a first showing; none
// before) is taken off.
QSize Room(const QWidget* window, const QRect& area) {
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    return (area.size() - frame).expandedTo(QSize(1, 1));
}

bool Fits(const QSize& size, const QSize& room) {
    return size.width() <= room.width() && size.height() <= room.height();
}

// The window's size when its contents scroll: what fits, with room for the bars that the
// cut direction needs.
QSize ScrolledSize(const QWidget* window, const QSize& contents, const QSize& room) {
    const int bar = window->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window) +
                    window->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, window);
    QSize size = contents;
    if (contents.width() > room.width()) {
        size.rheight() += bar;
    }
    if (contents.height() > room.height()) {
        size.rwidth() += bar;
    }
    return size.boundedTo(room);
}

QScrollArea* NewScrollArea(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("screenFitScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(false);
    return scroll;
}

// A main window of fixed size: its central widget, bars apart, goes into a scroll area.
void ScrollMainWindow(QMainWindow* window, const QSize& room) {
    const QSize full = window->size();
    const QSize bars = full - window->centralWidget()->size();
    QWidget* central = window->takeCentralWidget();
    central->setFixedSize(central->size());
    QScrollArea* scroll = NewScrollArea(window);
    scroll->setWidget(central);
    window->setCentralWidget(scroll);
    window->setFixedSize(ScrolledSize(window, full, room).expandedTo(bars + QSize(40, 40)));
}

// A main window that may grow but whose smallest size is larger than the screen: its central
// widget goes into a scroll area that follows the window's size, and the window may then be
// as small as the screen needs.
void ScrollGrowingMainWindow(QMainWindow* window) {
    QWidget* central = window->takeCentralWidget();
    QScrollArea* scroll = NewScrollArea(window);
    scroll->setWidgetResizable(true);
    scroll->setWidget(central);
    window->setCentralWidget(scroll);
    window->setMinimumSize(0, 0);
}

// A window of fixed size whose controls sit at fixed places: they move, in their focus order,
// onto one page the size of the window, inside a scroll area that takes the window's place.
void ScrollFixedWindow(QWidget* window, const QSize& room) {
    const QSize full = window->size();
    std::vector<QWidget*> focusOrder;
    for (QWidget* w = window->nextInFocusChain(); w != nullptr && w != window;
         w = w->nextInFocusChain()) {
        focusOrder.push_back(w);
    }
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(kContentsName));
    page->setFixedSize(full);
    const QObjectList children = window->children();
    for (QObject* child : children) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || widget->isWindow()) {
            continue;
        }
        const bool shown = !widget->isHidden();
        widget->setParent(page);
        widget->setVisible(shown);
    }
    QScrollArea* scroll = NewScrollArea(window);
    scroll->setWidget(page);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    for (size_t i = 1; i < focusOrder.size(); ++i) {
        if (focusOrder[i - 1]->window() == window && focusOrder[i]->window() == window) {
            QWidget::setTabOrder(focusOrder[i - 1], focusOrder[i]);
        }
    }
    const QSize size = ScrolledSize(window, full, room);
    window->setFixedSize(size);
}

class ShowWatcher : public QObject {
  public:
    explicit ShowWatcher(QWidget* window) : QObject(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == parent()) {
            FitOnScreen(static_cast<QWidget*>(watched));
        }
        return false;
    }
};

}  // namespace

void FitOnScreenWhenShown(QWidget* window) {
    window->installEventFilter(new ShowWatcher(window));
}

void FitOnScreen(QWidget* window) {
    const QRect area = FreeArea(window);
    if (area.isEmpty()) {
        return;
    }
    const QSize room = Room(window, area);
    if (!Fits(window->size(), room)) {
        const bool fixed = window->minimumSize() == window->maximumSize();
        auto* mainWindow = qobject_cast<QMainWindow*>(window);
        if (!fixed && mainWindow != nullptr && mainWindow->centralWidget() != nullptr &&
            !window->property(kScrolledProperty).toBool() &&
            !Fits(window->minimumSize().expandedTo(window->minimumSizeHint()), room)) {
            ScrollGrowingMainWindow(mainWindow);
            window->setProperty(kScrolledProperty, true);
        }
        if (!fixed) {
            window->resize(window->size().boundedTo(room).expandedTo(window->minimumSizeHint()));
        } else if (window->property(kScrolledProperty).toBool()) {
            // Its contents scroll already: the screen shrank since.
            window->setFixedSize(window->size().boundedTo(room));
        } else if (mainWindow != nullptr && mainWindow->centralWidget() != nullptr) {
            ScrollMainWindow(mainWindow, room);
            window->setProperty(kScrolledProperty, true);
        } else if (window->layout() == nullptr) {
            ScrollFixedWindow(window, room);
            window->setProperty(kScrolledProperty, true);
        }
    }
    const QRect frame = window->frameGeometry();
    const QPoint place(
        std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())),
        std::clamp(frame.y(), area.top(),
                   std::max(area.top(), area.bottom() + 1 - frame.height())));
    if (place != frame.topLeft()) {
        window->move(place);
    }
}

}  // namespace vellicor

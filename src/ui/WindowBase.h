#pragma once

#include "store/Twips.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QMainWindow>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <initializer_list>
#include <utility>

class QHBoxLayout;
class QTableView;

// Where a window stands, kept in its per-user settings section (keys "Left", "Top", "Width",
// "Height" in twips).
namespace WindowPlace {

// True when a place and size in pixels fits the screens: no larger than the screens' area and
// on one of them. A stored place that does not fit is ignored, so a damaged settings or layout
// file cannot open a window larger than the screens.
bool fits(const QRect& pixels);
// True when a size in pixels is no larger than the screens' area.
bool fitsSize(const QSize& pixels);

// Gives the window its stored size, and its stored place when that is on a screen. False when
// nothing was stored or the stored size does not fit the screens (the window keeps its size).
bool restore(QWidget& window, const QString& section);
// Stores the window's place and size (its normal place when it is maximised or minimised).
void store(const QWidget& window, const QString& section);

// The size a window opens at when no layout is stored: the given size, grown to what its
// content needs (every menu of its menu bar, every grid column at its width), at most mostSize().
QSize firstSize(const QWidget& window, const QSize& pixels,
                std::initializer_list<const QTableView*> grids = {});
// The largest size a window's inside may take: its screen's available area less the frame and
// title bar the window system puts around it.
QSize mostSize(const QWidget& window);
// Before a window shows for the first time: its size (the layout's own when nothing set one) at
// least as wide as its caption needs to show whole beside the title bar's icon and buttons, at
// most mostSize(); a window placed where its frame would leave the available area is moved in.
void fitScreen(QWidget& window);

} // namespace WindowPlace

// The Save/Exit rows and the tab order every window builds.
namespace WindowParts {
// Chains the tab order through the widgets in the order given (the window lists them in its
// layout's reading order).
void chainTabOrder(std::initializer_list<QWidget*> order);
// Tab reaches a group of options (the radio buttons of one parent) at its checked option, the
// others by the arrow keys, as the focus takes them now and whenever the check moves. A group
// with none checked is reached at its first option.
void tabToCheckedOptions(QWidget& window);
// A row of buttons on the right.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons);
// The same row with one widget on the left (a check box, a status text).
QHBoxLayout* buttonRow(QWidget* leading, std::initializer_list<QWidget*> buttons);
} // namespace WindowParts

// The base of every window: its settings section, twips to pixels, first-start size, stored
// place, button row and tab order. Base is QWidget, QDialog or QMainWindow; every window is
// shown through SingleWindow (ui/WindowSupport.h).
template <class Base> class QxWindow : public Base
{
public:
    static constexpr int kTwipsPerPixel = Twips::kPerPixel;
    static constexpr int pixels(int twips) { return Twips::toPixels(twips); }
    static constexpr int twips(int pixels) { return Twips::fromPixels(pixels); }

    // The per-user settings section the window keeps its layout in; empty when it keeps none.

protected:
    explicit QxWindow(QWidget* parent = nullptr, QString section = QString(), Qt::WindowFlags flags = {})
        : Base(parent, flags), m_section(std::move(section))
    {
    }

    // The first-start size in twips, grown to what the content needs and clamped to the screen.
    void setFirstSize(int widthTwips, int heightTwips, std::initializer_list<const QTableView*> grids = {})
    {
        this->resize(WindowPlace::firstSize(*this, QSize(pixels(widthTwips), pixels(heightTwips)), grids));
    }
    // The stored place and size from the settings section, when one fits the screens.
    bool restorePlace() { return !m_section.isEmpty() && WindowPlace::restore(*this, m_section); }
    // Stores the place and size in the settings section.
    void storePlace() const
    {
        if (!m_section.isEmpty())
            WindowPlace::store(*this, m_section);
    }

    void chainTabOrder(std::initializer_list<QWidget*> order) { WindowParts::chainTabOrder(order); }
    QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons)
    {
        return WindowParts::buttonRow(buttons);
    }
    QHBoxLayout* buttonRow(QWidget* leading, std::initializer_list<QWidget*> buttons)
    {
        return WindowParts::buttonRow(leading, buttons);
    }
    // The Exit button closes the window, keeping nothing of what was changed since the last save.
    void closeOn(QAbstractButton* exit)
    {
        QObject::connect(exit, &QAbstractButton::clicked, this, &QWidget::close);
    }

    void setVisible(bool visible) override
    {
        if (visible && !m_fitted && this->isWindow()) {
            m_fitted = true;
            WindowPlace::fitScreen(*this);
        }
        Base::setVisible(visible);
    }

    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            WindowParts::tabToCheckedOptions(*this);
        return Base::event(event);
    }

private:
    QString m_section;
    bool m_fitted = false; // fitted to the screen at its first show
};

using QxWidget = QxWindow<QWidget>;
using QxDialog = QxWindow<QDialog>;
using QxMainWindow = QxWindow<QMainWindow>;

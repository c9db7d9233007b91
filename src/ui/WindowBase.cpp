/*
 * Saves and restores window places through DTReg in twips, and works out a first size wide enough
 * for every menu and grid column yet within the screen. It keeps windows inside the available
 * screen area and sets tab order, the tab stops of radio groups and right-aligned button rows.
 * restore reads what store writes under the same section, with the keys Left, Top, Width and
 * Height; mostSize and frameAround bound both firstSize and fitScreen.
 */
#include "ui/WindowBase.h"

#include "store/DTReg.h"
#include "ui/WindowSupport.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace {
// The default read for a missing setting passes through unconverted, so a missing width or height
// fails fitsSize.
constexpr int kNotStored = -1;

// The area of all screens together, each counted without its panels.
QRect screensArea()
{
    // The result is the bounding rectangle of all available areas, which may cover gaps between
    // screens.
    QRect area;
    for (const QScreen* screen : QGuiApplication::screens())
        area = area.united(screen->availableGeometry());
    return area;
}

// The width a grid needs to show every column at its width.
int gridWidth(const QTableView& grid)
{
    // Sums the frame on both sides, the row header if shown, each visible column, and a vertical
    // scroll bar unless it is always off. For example, frame 1, header 30, columns of 100 and 200
    // and a bar of 17 give 349.
    int width = 2 * grid.frameWidth();
    if (grid.verticalHeader()->isVisible())
        width += grid.verticalHeader()->width();
    for (int c = 0; c < grid.horizontalHeader()->count(); ++c)
        if (!grid.isColumnHidden(c))
            width += grid.columnWidth(c);
    if (grid.verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        width += grid.verticalScrollBar()->sizeHint().width();
    return width;
}
} // namespace

bool WindowPlace::fitsSize(const QSize& pixels)
{
    const QRect area = screensArea();
    return pixels.width() > 0 && pixels.height() > 0 && pixels.width() <= area.width() &&
           pixels.height() <= area.height();
}

bool WindowPlace::fits(const QRect& pixels)
{
    // The size must fit the combined area and the rectangle must overlap at least one screen's
    // available area, so a partly visible place still counts.
    if (!fitsSize(pixels.size()))
        return false;
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(pixels))
            return true;
    return false;
}

bool WindowPlace::restore(QWidget& window, const QString& section)
{
    auto read = [&section](const char* key) {
        const int twips = DTReg::GetAppSettingNumber(section, QLatin1String(key), kNotStored);
        return twips == kNotStored ? kNotStored : Twips::toPixels(twips);
    };
    const int left = read("Left");
    const int top = read("Top");
    const int width = read("Width");
    const int height = read("Height");
    // With no stored size, or one that does not fit, the window is left untouched and false is
    // returned.
    if (!fitsSize(QSize(width, height)))
        return false;
    window.resize(width, height);
    // With no stored position the window system places the resized window. A stored position off
    // every screen is dropped the same way, yet true is still returned.
    if (left == kNotStored || top == kNotStored)
        return true;
    if (fits(QRect(left, top, width, height)))
        window.move(left, top);
    return true;
}

void WindowPlace::store(const QWidget& window, const QString& section)
{
    // A maximised or minimised window is stored at its normal place, so restore brings back the
    // unmaximised size.
    const QRect place =
        window.isMaximized() || window.isMinimized() ? window.normalGeometry() : window.geometry();
    WindowSupport::saveSettings([&] {
        DTReg::SaveAppSettingNumber(section, QStringLiteral("Left"), Twips::fromPixels(place.left()));
        DTReg::SaveAppSettingNumber(section, QStringLiteral("Top"), Twips::fromPixels(place.top()));
        DTReg::SaveAppSettingNumber(section, QStringLiteral("Width"), Twips::fromPixels(place.width()));
        DTReg::SaveAppSettingNumber(section, QStringLiteral("Height"), Twips::fromPixels(place.height()));
    });
}

QSize WindowPlace::firstSize(const QWidget& window, const QSize& pixels,
                             std::initializer_list<const QTableView*> grids)
{
    // The wanted size is at least the given pixels and the window's own hint, and wide enough for
    // the whole menu bar.
    QSize wanted = pixels.expandedTo(window.sizeHint());
    if (const auto* main = qobject_cast<const QMainWindow*>(&window)) {
        if (QMenuBar* bar = main->menuBar(); bar && !bar->actions().isEmpty()) {
            // Every menu on the bar, none behind its overflow button.
            wanted.setWidth(qMax(wanted.width(), bar->sizeHint().width()));
        }
    }
    for (const QTableView* grid : grids) {
        // The grid grows by what the window adds around it.
        const int around = qMax(0, window.sizeHint().width() - grid->sizeHint().width());
        wanted.setWidth(qMax(wanted.width(), gridWidth(*grid) + around));
    }
    const QSize most = mostSize(window);
    if (!most.isEmpty())
        wanted = wanted.boundedTo(most);
    return wanted;
}

namespace {
// The frame and title bar around a window: as the window system draws them around a window
// already shown, else as wide as the style's title bar.
QMargins frameAround(const QWidget& window)
{
    // Another visible top-level window's frame serves as the model; the window itself is skipped.
    for (const QWidget* shown : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = shown->windowType();
        if (shown == &window || !shown->isVisible() || (type != Qt::Window && type != Qt::Dialog))
            continue;
        const QRect frame = shown->frameGeometry();
        const QRect inside = shown->geometry();
        if (frame != inside)
            return QMargins(inside.left() - frame.left(), inside.top() - frame.top(),
                            frame.right() - inside.right(), frame.bottom() - inside.bottom());
    }
    const QStyle* style = window.style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    const int bar = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    // For example, a border of 4 and a bar of 22 give margins of 4, 26, 4 and 4.
    return QMargins(border, bar + border, border, border);
}

// The width the title bar needs for the whole caption (in a bold title font) beside the window's
// icon and its minimise, maximise and close buttons, each about a title bar high and wide.
int captionWidth(const QWidget& window)
{
    constexpr int kBarItems = 5; // the icon, three buttons and the space between them
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const int bar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    // For example, a caption 200 pixels wide with a 22-pixel bar needs 200 + 5 × 22 = 310.
    return QFontMetrics(font).horizontalAdvance(window.windowTitle()) + kBarItems * bar;
}

QRect availableArea(const QWidget& window)
{
    // Uses the window's screen, else the primary one. With no screen at all the area is empty, and
    // callers skip fitting.
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
} // namespace

QSize WindowPlace::mostSize(const QWidget& window)
{
    const QRect area = availableArea(window);
    if (area.isEmpty())
        return {};
    return area.size().shrunkBy(frameAround(window));
}

void WindowPlace::fitScreen(QWidget& window)
{
    if (!window.testAttribute(Qt::WA_Resized))
        window.adjustSize();
    const QSize most = mostSize(window);
    if (most.isEmpty())
        return;
    QSize size = window.size();
    size.setWidth(qMax(size.width(), captionWidth(window)));
    window.resize(size.boundedTo(most));
    // Only a window placed by the program is shifted back inside the area.
    if (!window.testAttribute(Qt::WA_Moved))
        return; // placed by the window system
    const QMargins frame = frameAround(window);
    const QRect area = availableArea(window);
    const QRect outside = window.geometry().marginsAdded(frame);
    QPoint shift;
    // The frame-inclusive rectangle is pulled left to fit the right edge, then right if that
    // pushed its left edge off, so the left and top edges win when it is larger than the area. For
    // example, an area of 0..1919 and an outside of 1800..2099 shift by -180.
    if (outside.right() > area.right())
        shift.rx() = area.right() - outside.right();
    if (outside.left() + shift.x() < area.left())
        shift.rx() = area.left() - outside.left();
    if (outside.bottom() > area.bottom())
        shift.ry() = area.bottom() - outside.bottom();
    if (outside.top() + shift.y() < area.top())
        shift.ry() = area.top() - outside.top();
    if (!shift.isNull())
        window.move(window.pos() + shift);
}

void WindowParts::chainTabOrder(std::initializer_list<QWidget*> order)
{
    // Each widget is chained after the one before it in the list; a single widget sets nothing.
    QWidget* previous = nullptr;
    for (QWidget* widget : order) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

namespace {
// Marks a button that is already connected, so calling tabToCheckedOptions again adds no second
// handler.
constexpr auto kTabsToChecked = "qxTabsToChecked";

// The options of the button's group: the exclusive radio buttons of its parent.
QList<QRadioButton*> groupOf(const QRadioButton* option)
{
    // Takes only direct children of the same parent that are auto-exclusive, as Qt groups such
    // buttons.
    QList<QRadioButton*> group;
    if (QWidget* parent = option->parentWidget())
        for (QRadioButton* b : parent->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (b->autoExclusive())
                group.append(b);
    return group;
}

void tabToChecked(const QRadioButton* option)
{
    const QList<QRadioButton*> group = groupOf(option);
    const bool anyChecked =
        std::any_of(group.begin(), group.end(), [](const QRadioButton* b) { return b->isChecked(); });
    for (QRadioButton* b : group) {
        // Tab stops at the checked option, or at the first when none is checked; the others take
        // the focus only by click.
        const bool tabStop = anyChecked ? b->isChecked() : b == group.first();
        b->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}
} // namespace

void WindowParts::tabToCheckedOptions(QWidget& window)
{
    // Every auto-exclusive option in the window, nested ones too, follows its group's checked
    // state from now on and right away.
    for (QRadioButton* option : window.findChildren<QRadioButton*>()) {
        if (!option->autoExclusive())
            continue;
        if (!option->property(kTabsToChecked).toBool()) {
            option->setProperty(kTabsToChecked, true);
            QObject::connect(option, &QAbstractButton::toggled, option, [option] { tabToChecked(option); });
        }
        tabToChecked(option);
    }
}

QHBoxLayout* WindowParts::buttonRow(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QHBoxLayout;
    // The stretch comes first and pushes the buttons to the right edge.
    row->addStretch();
    for (QWidget* button : buttons)
        row->addWidget(button);
    return row;
}

QHBoxLayout* WindowParts::buttonRow(QWidget* leading, std::initializer_list<QWidget*> buttons)
{
    QHBoxLayout* row = buttonRow(buttons);
    // The leading widget goes before the stretch, so it sits at the left edge.
    row->insertWidget(0, leading);
    return row;
}

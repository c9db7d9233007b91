#include "ui/WindowBase.h"

#include "store/DTReg.h"
#include "ui/WindowSupport.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace {
constexpr int kNotStored = -1;

// The area of all screens together, each counted without its panels.
QRect screensArea()
{
    QRect area;
    for (const QScreen* screen : QGuiApplication::screens())
        area = area.united(screen->availableGeometry());
    return area;
}

// The width a grid needs to show every column at its width.
int gridWidth(const QTableView& grid)
{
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
    if (!fitsSize(QSize(width, height)))
        return false;
    window.resize(width, height);
    if (left == kNotStored || top == kNotStored)
        return true;
    if (fits(QRect(left, top, width, height)))
        window.move(left, top);
    return true;
}

void WindowPlace::store(const QWidget& window, const QString& section)
{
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
    const QRect area = screensArea();
    if (!area.isEmpty())
        wanted = wanted.boundedTo(area.size());
    return wanted;
}

void WindowParts::chainTabOrder(std::initializer_list<QWidget*> order)
{
    QWidget* previous = nullptr;
    for (QWidget* widget : order) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

namespace {
constexpr auto kTabsToChecked = "qxTabsToChecked";

// The options of the button's group: the exclusive radio buttons of its parent.
QList<QRadioButton*> groupOf(const QRadioButton* option)
{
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
        const bool tabStop = anyChecked ? b->isChecked() : b == group.first();
        b->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}
} // namespace

void WindowParts::tabToCheckedOptions(QWidget& window)
{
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
    row->addStretch();
    for (QWidget* button : buttons)
        row->addWidget(button);
    return row;
}

QHBoxLayout* WindowParts::buttonRow(QWidget* leading, std::initializer_list<QWidget*> buttons)
{
    QHBoxLayout* row = buttonRow(buttons);
    row->insertWidget(0, leading);
    return row;
}

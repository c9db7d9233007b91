#include "ui/WindowSupport.h"

#include "mail/MailGate.h"
#include "platform/MessageService.h"
#include "store/DTReg.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"

#include <QAbstractSpinBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include <limits>

namespace {
constexpr int kNotStored = -1;
constexpr int kTwipsPerPixel = 15; // 1440 twips an inch at 96 dots an inch
} // namespace

void WindowSupport::restoreGeometry(QWidget& window, const QString& section)
{
    auto read = [&section](const char* key) {
        const int twips = DTReg::GetAppSettingNumber(section, QLatin1String(key), kNotStored);
        return twips == kNotStored ? kNotStored : twips / kTwipsPerPixel;
    };
    const int left = read("Left");
    const int top = read("Top");
    const int width = read("Width");
    const int height = read("Height");
    if (width <= 0 || height <= 0)
        return;
    window.resize(width, height);
    if (left == kNotStored || top == kNotStored)
        return;
    const QRect wanted(left, top, width, height);
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(wanted)) {
            window.move(left, top);
            return;
        }
    }
}

void WindowSupport::saveGeometry(const QWidget& window, const QString& section)
{
    const QRect place = window.geometry();
    DTReg::SaveAppSettingNumber(section, QStringLiteral("Left"), place.left() * kTwipsPerPixel);
    DTReg::SaveAppSettingNumber(section, QStringLiteral("Top"), place.top() * kTwipsPerPixel);
    DTReg::SaveAppSettingNumber(section, QStringLiteral("Width"), place.width() * kTwipsPerPixel);
    DTReg::SaveAppSettingNumber(section, QStringLiteral("Height"), place.height() * kTwipsPerPixel);
}

bool WindowSupport::selectJob(const QString& reportId)
{
    clsSchedule& schedule = qxShared::Schedule();
    if (reportId.isEmpty() || !schedule.Confirm(reportId))
        return false;
    schedule.Find(reportId);
    return true;
}

bool WindowSupport::jobRunInProgress()
{
    return !qxShared::Schedule().CurrentlyProcessing().isEmpty() || MailGate::busy();
}

void WindowSupport::tellRunInProgress(const QString& title)
{
    Messages::inform(title, QStringLiteral("A job is running. Please try again when it has finished."));
}

void WindowSupport::allowLongValues(QWidget& window)
{
    for (QLineEdit* box : window.findChildren<QLineEdit*>()) {
        // A date or number box keeps its own limits.
        if (!qobject_cast<QAbstractSpinBox*>(box->parent()))
            box->setMaxLength(std::numeric_limits<int>::max());
    }
}

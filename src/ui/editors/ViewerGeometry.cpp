#include "ui/editors/ViewerGeometry.h"

#include "store/DTReg.h"

namespace {
const QString kSection = QStringLiteral("Viewer");
constexpr int kDefaultHeight = 4545;
constexpr int kDefaultWidth = 9210;
constexpr int kDefaultLeft = 840;
constexpr int kDefaultTop = 840;

// Remembers and stores one value when it changed.
void store(int* remembered, int value, const char* key)
{
    if (*remembered == value)
        return;
    *remembered = value;
    DTReg::SaveAppSettingNumber(kSection, QString::fromLatin1(key), value);
}
} // namespace

void ViewerGeometry::load()
{
    m_height = DTReg::GetAppSettingNumber(kSection, QStringLiteral("Height"), kDefaultHeight);
    m_width = DTReg::GetAppSettingNumber(kSection, QStringLiteral("Width"), kDefaultWidth);
    m_left = DTReg::GetAppSettingNumber(kSection, QStringLiteral("Left"), kDefaultLeft);
    m_top = DTReg::GetAppSettingNumber(kSection, QStringLiteral("Top"), kDefaultTop);
    m_state = DTReg::GetAppSettingNumber(kSection, QStringLiteral("WindowState"), Maximised, Normal, Maximised);
}

QRect ViewerGeometry::pixels() const
{
    return QRect(m_left / kTwipsPerPixel, m_top / kTwipsPerPixel, m_width / kTwipsPerPixel,
                 m_height / kTwipsPerPixel);
}

void ViewerGeometry::resized(int state, const QRect& pixels)
{
    if (state == Minimised)
        return;
    if (state != m_state) {
        store(&m_state, state, "WindowState");
        return;
    }
    store(&m_width, pixels.width() * kTwipsPerPixel, "Width");
    store(&m_height, pixels.height() * kTwipsPerPixel, "Height");
    store(&m_top, pixels.top() * kTwipsPerPixel, "Top");
    store(&m_left, pixels.left() * kTwipsPerPixel, "Left");
}

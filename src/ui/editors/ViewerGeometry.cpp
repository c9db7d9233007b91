#include "ui/editors/ViewerGeometry.h"

#include "store/DTReg.h"
#include "store/SettingKeys.h"
#include "ui/WindowBase.h"
#include "ui/WindowSupport.h"

namespace {
const QString kSection = QLatin1String(SettingKeys::kViewer);
constexpr int kDefaultHeight = ViewerGeometry::kFirstHeightTwips;
constexpr int kDefaultWidth = ViewerGeometry::kFirstWidthTwips;
constexpr int kDefaultLeft = 840;
constexpr int kDefaultTop = 840;

// Remembers and stores one value when it changed.
void store(int* remembered, int value, const char* key)
{
    if (*remembered == value)
        return;
    *remembered = value;
    WindowSupport::saveSettings(
        [&] { DTReg::SaveAppSettingNumber(kSection, QString::fromLatin1(key), value); });
}
} // namespace

void ViewerGeometry::load()
{
    m_height = DTReg::GetAppSettingNumber(kSection, QStringLiteral("Height"), kDefaultHeight);
    m_width = DTReg::GetAppSettingNumber(kSection, QStringLiteral("Width"), kDefaultWidth);
    m_left = DTReg::GetAppSettingNumber(kSection, QStringLiteral("Left"), kDefaultLeft);
    m_top = DTReg::GetAppSettingNumber(kSection, QStringLiteral("Top"), kDefaultTop);
    m_state = DTReg::GetAppSettingNumber(kSection, QLatin1String(SettingKeys::kViewerWindowState), Maximised,
                                         Normal, Maximised);
}

QRect ViewerGeometry::pixels() const
{
    return QRect(Twips::toPixels(m_left), Twips::toPixels(m_top), Twips::toPixels(m_width),
                 Twips::toPixels(m_height));
}

void ViewerGeometry::resized(int state, const QRect& pixels)
{
    if (state == Minimised)
        return;
    if (state != m_state) {
        store(&m_state, state, SettingKeys::kViewerWindowState);
        return;
    }
    store(&m_width, Twips::fromPixels(pixels.width()), "Width");
    store(&m_height, Twips::fromPixels(pixels.height()), "Height");
    store(&m_top, Twips::fromPixels(pixels.top()), "Top");
    store(&m_left, Twips::fromPixels(pixels.left()), "Left");
}

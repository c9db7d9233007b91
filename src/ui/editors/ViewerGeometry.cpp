/*
 * Loads the report viewer window's remembered place, size and state from the per-user settings,
 * gives them back in pixels, tracks resizes, and writes back only the values that changed. load
 * fills m_now and copies it into m_stored, which then stands for what the settings file holds.
 * resized updates m_now in twips. save compares m_now with m_stored and writes the differences in
 * one call, and only a successful write brings m_stored level with m_now. So load must come before
 * the other calls, and any number of resizes may come between saves.
 */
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
} // namespace

void ViewerGeometry::load()
{
    m_now.height = DTReg::GetAppSettingNumber(kSection, QStringLiteral("Height"), kDefaultHeight);
    m_now.width = DTReg::GetAppSettingNumber(kSection, QStringLiteral("Width"), kDefaultWidth);
    m_now.left = DTReg::GetAppSettingNumber(kSection, QStringLiteral("Left"), kDefaultLeft);
    m_now.top = DTReg::GetAppSettingNumber(kSection, QStringLiteral("Top"), kDefaultTop);
    m_now.state = DTReg::GetAppSettingNumber(kSection, QLatin1String(SettingKeys::kViewerWindowState),
                                             Maximised, Normal, Maximised);
    // The snapshot of what the settings hold; save compares against it, so right after load
    // nothing counts as changed.
    m_stored = m_now;
}

QRect ViewerGeometry::pixels() const
{
    // The values are kept in twips and converted only here, so the stored numbers do not depend on
    // the screen they were taken on.
    return QRect(Twips::toPixels(m_now.left), Twips::toPixels(m_now.top), Twips::toPixels(m_now.width),
                 Twips::toPixels(m_now.height));
}

void ViewerGeometry::resized(int state, const QRect& pixels)
{
    // A minimised window's geometry is never remembered, so the next open does not restore that
    // geometry.
    if (state == Minimised)
        return;
    // A resize that changes the state records only the new state. Its geometry belongs to the
    // switch, so the size is taken from the next resize in the same state: normal to maximised
    // stores state 2 and keeps the normal size until another maximised resize comes.
    if (state != m_now.state) {
        m_now.state = state;
        return;
    }
    m_now.width = Twips::fromPixels(pixels.width());
    m_now.height = Twips::fromPixels(pixels.height());
    m_now.top = Twips::fromPixels(pixels.top());
    m_now.left = Twips::fromPixels(pixels.left());
}

void ViewerGeometry::save()
{
    // Only what the viewer changed: a value another window stored meanwhile is kept.
    QList<std::pair<QString, int32_t>> changed;
    // Collects a key and its new value only where the value differs from the stored one.
    const auto add = [&changed](int now, int stored, const char* key) {
        if (now != stored)
            changed.append({QString::fromLatin1(key), now});
    };
    add(m_now.state, m_stored.state, SettingKeys::kViewerWindowState);
    add(m_now.width, m_stored.width, "Width");
    add(m_now.height, m_stored.height, "Height");
    add(m_now.top, m_stored.top, "Top");
    add(m_now.left, m_stored.left, "Left");
    if (changed.isEmpty())
        return;
    // On failure m_stored is left as it was, so the next save finds the same differences and tries
    // them again.
    if (WindowSupport::saveSettings([&changed] { DTReg::SaveAppSettingNumbers(kSection, changed); }))
        m_stored = m_now;
}

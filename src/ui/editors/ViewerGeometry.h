#pragma once

#include <QRect>
#include <QString>

// The report viewer's remembered place, size and state in the per-user settings (section
// "Viewer": "Height", "Width", "Left", "Top" in twips, "WindowState" 0 normal, 1 minimised,
// 2 maximised), and the rule of what a resize remembers: a change of state is remembered by one
// resize and the new size by the next; a resize while minimised remembers nothing. What a resize
// remembers is stored by the next save, in one write of the settings file.
class ViewerGeometry
{
public:
    enum State { Normal = 0, Minimised = 1, Maximised = 2 };

    // The size of a viewer never laid out before.
    static constexpr int kFirstWidthTwips = 9210;
    static constexpr int kFirstHeightTwips = 4545;

    // Reads the five values (defaults 4545 high, 9210 wide at 840, 840, maximised).
    void load();

    int state() const { return m_now.state; }
    // The remembered place and size in pixels.
    QRect pixels() const;

    // A resize of the window to that state and place (pixels): remembers what changed.
    void resized(int state, const QRect& pixels);
    // Stores the values remembered since the load or the last save that differ from them; a
    // failure is told (WindowSupport::saveSettings) and the values are tried again by the next save.
    void save();

private:
    struct Values
    {
        int height = 0;
        int width = 0;
        int top = 0;
        int left = 0;
        int state = Maximised;
    };
    Values m_now;
    Values m_stored;
};

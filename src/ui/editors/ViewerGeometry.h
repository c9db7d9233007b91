#pragma once

#include <QRect>
#include <QString>

// The report viewer's remembered place, size and state in the per-user settings (section
// "Viewer": "Height", "Width", "Left", "Top" in twips, "WindowState" 0 normal, 1 minimised,
// 2 maximised), and the rule of what a resize stores: a change of state is stored by one
// resize and the new size by the next; a resize while minimised stores nothing.
class ViewerGeometry
{
public:
    enum State { Normal = 0, Minimised = 1, Maximised = 2 };

    // The size of a viewer never laid out before.
    static constexpr int kFirstWidthTwips = 9210;
    static constexpr int kFirstHeightTwips = 4545;

    // Reads the five values (defaults 4545 high, 9210 wide at 840, 840, maximised).
    void load();

    int state() const { return m_state; }
    // The remembered place and size in pixels.
    QRect pixels() const;

    // A resize of the window to that state and place (pixels): stores what changed.
    void resized(int state, const QRect& pixels);

private:
    int m_height = 0;
    int m_width = 0;
    int m_top = 0;
    int m_left = 0;
    int m_state = Maximised;
};

/*
 * Routes the core's calls to the main window. setMainWindow stores an unowned, process-wide
 * pointer, and mainWindow returns it, or, while none is stored, a static window whose calls change
 * nothing and whose reads give zero, empty or default values.
 */
#include "engine/MainWindowLink.h"

namespace {

// What calls to the window reach while none is registered: they change nothing and find an
// empty grid.
class NoWindow : public MainWindowLink
{
public:
    void ViewTable() override {}
    void SetSchedule(int32_t, int16_t) override {}
    void RefreshRow(int16_t) override {}
    void DisplayCaption() override {}
    QxDate NextEvent() const override { return QxDate(); }
    QxDate NextWebUpdate() const override { return QxDate(); }
    void setNextWebUpdate(const QxDate&) override {}
    void setCaption(const QString&) override {}
    // Zero rows, so a caller's loop over the grid runs no times.
    int32_t gridRows() const override { return 0; }
    int32_t gridRow() const override { return 0; }
    void setGridRow(int32_t) override {}
    int32_t gridCol() const override { return 0; }
    void setGridCol(int32_t) override {}
    QString gridText(int32_t, int32_t) const override { return QString(); }
    void setPoSendMail(std::shared_ptr<clsSendMail>) override {}
    void setMailJobReader(std::shared_ptr<clsSMTP>) override {}
};

MainWindowLink* g_window = nullptr;

} // namespace

MainWindowLink& qxShared::mainWindow()
{
    if (g_window)
        return *g_window;
    // Built on first use and kept to process end, so the reference returned stays valid.
    static NoWindow none;
    return none;
}

void qxShared::setMainWindow(MainWindowLink* window)
{
    g_window = window;
}

/*
 * Checks that the main window set in qxShared is the one it hands out, and that clearing it brings
 * back the same fallback window with an empty grid.
 */
#include "HeadlessMainWindow.h"
#include "store/SharedStores.h"

#include "QtPrinters.h"
#include "TestSupport.h"

class MainWindowLinkTest : public ProgramFolderTest
{
protected:
    void TearDown() override
    {
        // Clears the link before the base teardown, so no later test reaches the window this test
        // destroyed.
        qxShared::setMainWindow(nullptr);
        ProgramFolderTest::TearDown();
    }
};

TEST_F(MainWindowLinkTest, TheWindowRegistersItself)
{
    MainWindowLink& fallback = qxShared::mainWindow();
    EXPECT_EQ(fallback.gridRows(), 0) << "no window: an empty grid";
    HeadlessMainWindow window;
    qxShared::setMainWindow(&window);
    EXPECT_EQ(&qxShared::mainWindow(), &window);
    qxShared::setMainWindow(nullptr);
    EXPECT_EQ(&qxShared::mainWindow(), &fallback);
}

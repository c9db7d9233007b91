#include "DialogFixture.h"
#include "Unprivileged.h"

#include "platform/Printers.h"
#include "platform/SettingsStore.h"
#include "store/DTReg.h"
#include "ui/main/frmSettings.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>
#include <QTest>

namespace {

class OutputSettingsTest : public DialogTest
{
protected:
    static QString setting(const char* section, const char* key)
    {
        return DTReg::GetAppSetting(QLatin1String(section), QLatin1String(key), QStringLiteral("<none>"));
    }
};

// With nothing stored the report viewer opens full screen, and the dialog shows it so.
TEST_F(OutputSettingsTest, WithNothingStoredItOpensFullScreenOnTheScreenAtFullZoom)
{
    frmSettings w;
    w.show();
    EXPECT_TRUE(child<QRadioButton>(w, "Option2")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(w, "Option3")->isChecked());
    EXPECT_FALSE(child<QComboBox>(w, "cbxPrinter")->isVisible());
    EXPECT_EQ(text(w, "txtZoom"), QStringLiteral("100"));
    UserInput::clickButton(w, "Option4");
    EXPECT_TRUE(child<QComboBox>(w, "cbxPrinter")->isVisible());
    UserInput::clickButton(w, "Option3");
    EXPECT_FALSE(child<QComboBox>(w, "cbxPrinter")->isVisible());
}

TEST_F(OutputSettingsTest, LoadAndSaveTheViewerChoices)
{
    struct Case
    {
        const char* state;
        const char* output;
        const char* zoomTyped;
        bool fullScreen;
        bool printer;
        const char* stateSaved;
        const char* zoomSaved;
        const char* outputSaved;
    };
    const Case cases[] = {
        {"0", "Screen", "150", false, false, "0", "150", "Screen"},
        {"2", "Printer", "0", true, true, "2", "100", "Printer"},
        // A state or output the options do not name is kept unless the user picks another.
        {"1", "Paper", "", true, true, "1", "100", "Paper"},
        {"0", "screen", "", false, true, "0", "100", "screen"},
        {"0", "Screen", " 75 ", false, false, "0", "75", "Screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoomTyped);
        DTReg::SaveAppSetting(QStringLiteral("Viewer"), QStringLiteral("WindowState"),
                              QLatin1String(c.state));
        DTReg::SaveAppSetting(QStringLiteral("System"), QStringLiteral("Report Output"),
                              QLatin1String(c.output));
        frmSettings w;
        EXPECT_EQ(child<QRadioButton>(w, "Option2")->isChecked(), c.fullScreen);
        EXPECT_EQ(child<QRadioButton>(w, "Option4")->isChecked(), c.printer);
        type(w, "txtZoom", QLatin1String(c.zoomTyped));
        click(w, "cmdSave");
        EXPECT_TRUE(takeMessages().isEmpty());
        EXPECT_EQ(setting("Viewer", "WindowState"), QLatin1String(c.stateSaved));
        EXPECT_EQ(setting("System", "Report Zoom"), QLatin1String(c.zoomSaved));
        EXPECT_EQ(setting("System", "Report Output"), QLatin1String(c.outputSaved));
    }
}

// A settings file that cannot be written: one "Not Saved" message naming it, the dialog stays
// open with the user's choice, and the file keeps what it held.
TEST_F(OutputSettingsTest, ASettingsFileThatCannotBeWrittenIsToldAndTheDialogStays)
{
    if (!runsUnprivileged())
        return; // ran as an unprivileged user in a child process
    DTReg::SaveAppSetting(QStringLiteral("System"), QStringLiteral("Report Zoom"), QStringLiteral("120"));
    const QString ini = SettingsStore::filePath(QStringLiteral("QuilvexMANAGER"));
    const QString iniFolder = QFileInfo(ini).absolutePath();
    const QByteArray before = [&ini] {
        QFile file(ini);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());
    QFile::setPermissions(iniFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(ini, QFileDevice::ReadOwner);

    frmSettings w;
    w.show();
    type(w, "txtZoom", QStringLiteral("150"));
    click(w, "cmdSave");
    const QStringList messages = takeMessages();
    QFile::setPermissions(iniFolder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Not Saved: Cannot save ") + ini))
        << messages[0].toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(text(w, "txtZoom"), QStringLiteral("150"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(OutputSettingsTest, AZoomOutsideTheSixteenBitRangeIsRefused)
{
    DTReg::SaveAppSetting(QStringLiteral("System"), QStringLiteral("Report Zoom"), QStringLiteral("120"));
    frmSettings w;
    type(w, "txtZoom", QStringLiteral("40000"));
    click(w, "cmdSave");
    EXPECT_EQ(takeMessages(),
              QStringList{"Output Settings: Zoom must be a whole number from -32768 to 32767"});
    EXPECT_EQ(setting("System", "Report Zoom"), QStringLiteral("120"));
}

// Zoom is a whole number: a fraction, an exponent or letters are refused, not rounded or read
// as their leading number; an empty box or 0 stands for 100.
TEST_F(OutputSettingsTest, AZoomThatIsNoWholeNumberIsRefusedAndNothingStored)
{
    for (const char* typed : {"12.5", "1e2", "75%", "abc"}) {
        SCOPED_TRACE(typed);
        DTReg::SaveAppSetting(QStringLiteral("System"), QStringLiteral("Report Zoom"), QStringLiteral("120"));
        DTReg::SaveAppSetting(QStringLiteral("System"), QStringLiteral("Report Output"),
                              QStringLiteral("Screen"));
        frmSettings w;
        w.show();
        QTest::mouseClick(child<QRadioButton>(w, "Option4"), Qt::LeftButton);
        type(w, "txtZoom", QString::fromLatin1(typed));
        click(w, "cmdSave");
        EXPECT_EQ(takeMessages(),
                  QStringList{"Output Settings: Zoom must be a whole number from -32768 to 32767"});
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(setting("System", "Report Zoom"), QStringLiteral("120"));
        EXPECT_EQ(setting("System", "Report Output"), QStringLiteral("Screen"));
    }
    frmSettings w;
    w.show();
    type(w, "txtZoom", QString());
    click(w, "cmdSave");
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_EQ(setting("System", "Report Zoom"), QStringLiteral("100"));
}

// The stored printer is selected when installed, else the first; with no printers the list
// stays empty and the stored name is kept.
TEST_F(OutputSettingsTest, ThePrinterListFollowsTheInstalledPrinters)
{
    DTReg::SaveAppSetting(QStringLiteral("System"), QStringLiteral("Printer"),
                          QStringLiteral("Gone Printer"));
    DTReg::SaveAppSetting(QStringLiteral("System"), QStringLiteral("Report Output"),
                          QStringLiteral("Printer"));
    Printers::refresh();
    const QList<PrinterInfo> installed = Printers::installed();
    frmSettings w;
    QComboBox* list = child<QComboBox>(w, "cbxPrinter");
    // The installed printers, and the stored one that is gone shown after them and kept.
    ASSERT_EQ(list->count(), installed.isEmpty() ? 0 : installed.size() + 1);
    if (!installed.isEmpty()) {
        EXPECT_EQ(list->itemText(0), installed.first().deviceName);
        EXPECT_EQ(list->currentText(), QStringLiteral("Gone Printer"));
    }
    click(w, "cmdSave");
    EXPECT_EQ(setting("System", "Printer"), QStringLiteral("Gone Printer"));
}

} // namespace

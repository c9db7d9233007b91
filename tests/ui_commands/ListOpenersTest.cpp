#include "CommandsFixture.h"
#include "Controls.h"

#include "ui/editors/frmList.h"

#include <QLineEdit>
#include <QTableWidget>

namespace {

using namespace Qt::StringLiterals;

class ListOpenersTest : public CommandsTest
{
protected:
    frmList* listWindow() const { return SingleWindow<frmList>::current(); }

    // The list window over a.lst (List > Edit List), a row added by Edit > New Line and an
    // address typed into it: the text box is still open over the new row.
    void typeIntoLoadedList()
    {
        m_messages.shown.clear();
        writeText(u"a.lst"_s, "a@example.com\r\n");
        pick(pathOf(u"a.lst"_s));
        choose("mnuEditList");
        ASSERT_NE(listWindow(), nullptr);
        ASSERT_EQ(listWindow()->rows(), QStringList{u"a@example.com"_s});
        // Rows as loaded are replaced without a question.
        pick(pathOf(u"a.lst"_s));
        choose("mnuEditList");
        EXPECT_EQ(shown(), QStringList{});
        UserInput::trigger(*listWindow(), "mnuNewLine");
        UserInput::clickCell(tableOf(listWindow()), 1, 0);
        UserInput::typeText(u"dave@example.com"_s);
        m_messages.shown.clear();
    }
};

} // namespace

// Every opener of the one list window asks before it replaces rows the user changed: Cancel keeps
// the window as it was, No drops the rows, Yes saves them first.
TEST_F(ListOpenersTest, OpenersAskBeforeReplacingChangedRows)
{
    const char* kQuestion = "Save changes?|This list has changed. Would you like to save your changes?";
    const struct
    {
        const char* opener;
        QStringList replacedBy; // the rows the opener loads
    } openers[] = {
        {"New List", {}},
        {"Edit List", {u"b@example.com"_s}},
        {"Edit Hols", {u"01-Jan-2027"_s}},
        {"Edit Calendar", {u"02-Jan-2027 09:00"_s}},
    };
    windowWith({"1"});
    writeText(u"b.lst"_s, "b@example.com\r\n");
    writeText(u"hol.lst"_s, "01-Jan-2027\r\n");
    writeText(u"cal.lst"_s, "02-Jan-2027 09:00\r\n");
    clsSchedule& schedule = qxShared::Schedule();
    schedule.setHolList(pathOf(u"hol.lst"_s));
    schedule.Find(u"1"_s);
    schedule.setCustomCalendarFile(pathOf(u"cal.lst"_s));

    for (const auto& opener : openers) {
        for (const MessageService::Answer reply :
             {MessageService::AnswerCancel, MessageService::AnswerNo, MessageService::AnswerYes}) {
            SCOPED_TRACE(std::string(opener.opener) + " answered " + std::to_string(int(reply)));
            typeIntoLoadedList();
            const QString title = listWindow()->windowTitle();
            answer({reply});
            const QString which = QLatin1String(opener.opener);
            if (which == u"New List") {
                choose("mnuNewList");
            } else if (which == u"Edit List") {
                pick(pathOf(u"b.lst"_s));
                choose("mnuEditList");
            } else if (which == u"Edit Hols") {
                choose("mnuBusCal");
                QWidget* calendar = nullptr;
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top->isVisible() && top->objectName() == u"frmBusinessCal"_s)
                        calendar = top;
                ASSERT_NE(calendar, nullptr);
                UserInput::clickButton(calendar, "cmdEdit");
                calendar->close();
            } else {
                choose("mnuModifyReport");
                frmSchedule* editor = frmSchedule::current();
                ASSERT_NE(editor, nullptr);
                UserInput::trigger(*editor, "mnuCalEdit");
                editor->close();
            }
            EXPECT_EQ(shown(), QStringList{QLatin1String(kQuestion)});
            ASSERT_NE(listWindow(), nullptr);
            if (reply == MessageService::AnswerCancel) {
                EXPECT_EQ(listWindow()->rows(), (QStringList{u"a@example.com"_s, QString()}))
                    << "the text box stays open over its row";
                EXPECT_EQ(child<QLineEdit>(*listWindow(), u"txtEdit"_s)->text(), u"dave@example.com"_s);
                EXPECT_EQ(listWindow()->windowTitle(), title);
                EXPECT_EQ(listWindow()->mode(), u"Std"_s);
            } else {
                EXPECT_EQ(listWindow()->rows(), opener.replacedBy);
            }
            EXPECT_EQ(readFile(u"a.lst"_s), reply == MessageService::AnswerYes
                                                ? QByteArray("a@example.com\r\ndave@example.com\r\n")
                                                : QByteArray("a@example.com\r\n"));
            // Exit closes the window without a question; the next one starts afresh.
            listWindow()->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

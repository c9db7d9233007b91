#include "UserInput.h"

#include "Controls.h"
#include "ui/DateBox.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFileDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace UserInput {

void typeInto(QWidget* box, const QString& text)
{
    ASSERT_NE(box, nullptr);
    if (auto* combo = qobject_cast<QComboBox*>(box)) {
        ASSERT_TRUE(combo->isEditable()) << combo->objectName().toStdString() << " takes no typing";
        box = combo->lineEdit();
    }
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        typeCharacters(box, text);
}

void typeDate(QDateEdit* box, const QDate& date)
{
    ASSERT_NE(box, nullptr);
    const std::string name = box->objectName().toStdString();
    ASSERT_NE(qobject_cast<DateBox*>(box), nullptr) << name << " takes no whole typed date";
    ASSERT_TRUE(box->isVisible()) << name << " is not shown";
    QWidget* top = box->window();
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top)) << name;
    auto* text = box->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr) << name;
    QTest::mouseClick(text, Qt::LeftButton, {}, text->rect().center());
    ASSERT_TRUE(box->hasFocus()) << name << " took no focus from the click";
    typeText(box->locale().toString(date, box->displayFormat()));
    pressKey(Qt::Key_Tab);
    EXPECT_FALSE(box->hasFocus()) << name << " kept the focus";
    EXPECT_EQ(box->date(), date) << name << " did not take the typed date";
}

void typeCharacters(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80 && c.isPrint())
            QTest::keyClicks(widget, QString(c));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void pickByKeys(QComboBox* combo, const QString& text)
{
    ASSERT_NE(combo, nullptr);
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    ASSERT_GE(index, 0) << combo->objectName().toStdString() << " has no entry " << text.toStdString();
    // F4 opens the list, the arrows move in it, Enter takes the entry: the combo reports the
    // choice as it does for a person, also when the entry was shown already.
    QWidget* target = combo->isEditable() ? static_cast<QWidget*>(combo->lineEdit()) : combo;
    QTest::keyClick(target, Qt::Key_F4);
    QAbstractItemView* list = combo->view();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); })) << combo->objectName().toStdString();
    // A step that does not move (a disabled entry in the way) ends the walk.
    for (int before = -2; list->currentIndex().row() != index && list->currentIndex().row() != before;) {
        before = list->currentIndex().row();
        QTest::keyClick(list, index > before ? Qt::Key_Down : Qt::Key_Up);
    }
    ASSERT_EQ(list->currentIndex().row(), index)
        << combo->objectName().toStdString() << " " << text.toStdString();
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(combo->currentIndex(), index) << combo->objectName().toStdString() << " " << text.toStdString();
}

void clickCell(QAbstractItemView* view, int row, int column)
{
    ASSERT_NE(view, nullptr);
    const QModelIndex cell = view->model()->index(row, column);
    ASSERT_TRUE(cell.isValid()) << "no cell " << row << ", " << column;
    view->scrollTo(cell);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
}

void doubleClickCell(QAbstractItemView* view, int row, int column)
{
    ASSERT_NE(view, nullptr);
    const QModelIndex cell = view->model()->index(row, column);
    ASSERT_TRUE(cell.isValid()) << "no cell " << row << ", " << column;
    view->scrollTo(cell);
    const QPoint at = view->visualRect(cell).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

void typeText(const QString& text)
{
    for (const QChar c : text) {
        QWidget* target = QApplication::focusWidget();
        if (!target) {
            ADD_FAILURE() << "typeText(\"" << text.toStdString() << "\"): no widget has the focus for \""
                          << QString(c).toStdString() << "\"";
            return;
        }
        if (c.isUpper()) {
            QTest::keyPress(target, Qt::Key_Shift);
            QTest::keyClick(target, c.toLatin1(), Qt::ShiftModifier);
            QTest::keyRelease(target, Qt::Key_Shift);
        } else {
            QTest::keyClick(target, c.toLatin1());
        }
    }
}

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = QApplication::focusWidget();
    if (!target) {
        ADD_FAILURE() << "pressKey(" << QKeySequence(key | modifiers).toString().toStdString()
                      << "): no widget has the focus";
        return;
    }
    QTest::keyClick(target, key, modifiers);
}

FileDialogAnswer::FileDialogAnswer(const QString& typed) : m_typed(typed)
{
    m_poll.setInterval(10);
    QObject::connect(&m_poll, &QTimer::timeout, [this] { answer(); });
    m_poll.start();
}

FileDialogAnswer::~FileDialogAnswer()
{
    m_poll.stop();
    EXPECT_TRUE(m_answered) << "no file dialog came for " << m_typed.toStdString();
}

void FileDialogAnswer::answer()
{
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (m_answered) {
        // Answered: done once that dialog is gone. While it stays, the name box's completion list
        // took the Enter (it opens whenever the folder's entries arrive while the name is typed):
        // the list is closed and Enter pressed again, as a person would.
        if (!m_dialog || !m_dialog->isVisible() || dialog != m_dialog) {
            m_poll.stop();
            return;
        }
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (++m_presses > kMaxPresses || !name) {
            m_poll.stop();
            ADD_FAILURE() << "the file dialog did not take " << m_typed.toStdString();
            dialog->reject();
            return;
        }
        pressEnter(name);
        return;
    }
    if (!dialog || !dialog->isVisible())
        return;
    m_answered = true;
    m_dialog = dialog;
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!name) {
        m_poll.stop();
        ADD_FAILURE() << "the file dialog has no file name box";
        dialog->reject();
        return;
    }
    QTest::keyClicks(name, m_typed);
    pressEnter(name);
}

void FileDialogAnswer::pressEnter(QLineEdit* name)
{
    if (QWidget* list = QApplication::activePopupWidget())
        QTest::keyClick(list, Qt::Key_Escape);
    QTest::keyClick(name, Qt::Key_Return);
}

void checkListOpensWithinTheScreen(QComboBox* list)
{
    ASSERT_NE(list, nullptr);
    QTest::keyClick(list, Qt::Key_F4);
    QWidget* popup = list->view()->window();
    ASSERT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }));
    const QRect screen = list->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(popup->frameGeometry())) << popup->height() << " of " << screen.height();
    EXPECT_LT(list->view()->height(), screen.height() / 2);
    QTest::keyClick(list->view(), Qt::Key_Escape);
}

void clickButton(const QObject* window, const char* name)
{
    ASSERT_NE(window, nullptr) << name;
    clickButton(*window, name);
}

void clickTab(QTabWidget* tabs, const QString& title)
{
    ASSERT_NE(tabs, nullptr);
    QTabBar* bar = tabs->tabBar();
    int index = bar->count() - 1;
    while (index >= 0 && bar->tabText(index).remove(u'&') != title)
        --index;
    ASSERT_GE(index, 0) << tabs->objectName().toStdString() << " has no tab " << title.toStdString();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    ASSERT_EQ(tabs->currentIndex(), index) << title.toStdString();
}

void clickButton(const QObject& window, const char* name)
{
    auto* button = child<QAbstractButton>(window, QLatin1String(name));
    if (!button)
        return;
    // A check box or option button takes a click on its mark, at its left end; its row may be
    // wider than its text.
    if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->height() / 2, button->height() / 2));
    else
        QTest::mouseClick(button, Qt::LeftButton);
}

namespace {

// The letter after the single "&" of a menu text; none when the text has no mnemonic.
QChar mnemonicOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] != u'&')
            return text[i + 1].toUpper();
        ++i;
    }
    return {};
}

// The entries from the menu bar down to the action (the menu bar's own entry first); empty when
// no menu bar leads to it.
QList<QAction*> menuPathTo(QAction* action)
{
    for (QObject* holder : action->associatedObjects()) {
        if (qobject_cast<QMenuBar*>(holder))
            return {action};
        if (auto* menu = qobject_cast<QMenu*>(holder)) {
            QList<QAction*> path = menuPathTo(menu->menuAction());
            if (!path.isEmpty())
                return path << action;
        }
    }
    return {};
}

void closeMenus()
{
    for (int guard = 0; QApplication::activePopupWidget() && guard < 10; ++guard)
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
}

} // namespace

void trigger(const QObject& window, const char* name)
{
    QAction* action = child<QAction>(window, QLatin1String(name));
    if (!action)
        return;
    const QList<QAction*> path = menuPathTo(action);
    QMenuBar* bar = nullptr;
    for (QObject* holder : path.isEmpty() ? QObjectList() : path.first()->associatedObjects())
        if (auto* found = qobject_cast<QMenuBar*>(holder))
            bar = found;
    QWidget* top = bar ? bar->window() : nullptr;
    if (!top) {
        // An entry of no menu bar is reached by its shortcut.
        ASSERT_FALSE(action->shortcut().isEmpty()) << name << " is in no menu bar and has no shortcut";
        auto* owner = qobject_cast<const QWidget*>(&window);
        ASSERT_NE(owner, nullptr) << name;
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != owner->window())
            target = const_cast<QWidget*>(owner->window());
        QTest::keySequence(target, action->shortcut());
        return;
    }
    ASSERT_TRUE(top->isVisible()) << name << ": its window is not shown";
    // A user can choose no entry that is disabled or hidden, nor one under such a menu.
    for (QAction* step : path)
        if (!step->isEnabled() || !step->isVisible())
            return;
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top)) << name;
    QWidget* keys = QApplication::focusWidget();
    if (!keys || keys->window() != top)
        keys = bar; // no box of the window has the focus
    const QChar letter = mnemonicOf(path.first()->text());
    ASSERT_TRUE(!letter.isNull() || path.size() > 1)
        << path.first()->text().toStdString() << " has no mnemonic";
    const auto sharing = [bar](QChar c) {
        return std::count_if(bar->actions().cbegin(), bar->actions().cend(),
                             [c](QAction* a) { return a->isVisible() && mnemonicOf(a->text()) == c; });
    };
    if (!letter.isNull() && sharing(letter) == 1) {
        QTest::keyClick(keys, letter.toLatin1(), Qt::AltModifier);
    } else {
        // No letter, or one that is shared (and might run another entry of the bar): Alt and the
        // letter of a menu of its own open that menu, then the arrows go along the bar.
        const QList<QAction*> entries = bar->actions();
        const auto own = std::find_if(entries.cbegin(), entries.cend(), [&](QAction* a) {
            return a->menu() && a->isVisible() && a->isEnabled() && sharing(mnemonicOf(a->text())) == 1;
        });
        ASSERT_NE(own, entries.cend()) << name << ": no menu of the bar has a letter of its own";
        QTest::keyClick(keys, mnemonicOf((*own)->text()).toLatin1(), Qt::AltModifier);
        // A menu of the bar is reached when it opens; an entry of the bar itself when the bar
        // marks it, and Enter then chooses it.
        QMenu* const wanted = path.first()->menu();
        const auto reached = [&] {
            return wanted ? QApplication::activePopupWidget() == wanted : bar->activeAction() == path.first();
        };
        for (qsizetype step = 0; step < 2 * entries.size() && !reached(); ++step) {
            QWidget* open = QApplication::activePopupWidget();
            QTest::keyClick(open ? open : bar, Qt::Key_Right);
        }
        if (!reached()) {
            closeMenus();
            FAIL() << name << ": the arrows along the bar do not reach it";
        }
        if (!wanted)
            QTest::keyClick(bar, Qt::Key_Return);
    }
    for (qsizetype i = 1; i < path.size(); ++i) {
        QMenu* menu = path[i - 1]->menu();
        ASSERT_TRUE(QTest::qWaitFor([menu] { return QApplication::activePopupWidget() == menu; }))
            << name << ": " << path[i - 1]->text().toStdString() << " did not open";
        // The arrows walk to the entry (the open menu's first entry is the current one), Enter
        // chooses it or opens its menu.
        for (qsizetype step = 0; menu->activeAction() != path[i] && step <= menu->actions().size(); ++step)
            QTest::keyClick(menu, Qt::Key_Down);
        if (menu->activeAction() != path[i]) {
            closeMenus();
            FAIL() << name << ": the arrows do not reach " << path[i]->text().toStdString();
        }
        QTest::keyClick(menu, Qt::Key_Return);
    }
}

} // namespace UserInput

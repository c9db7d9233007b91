#pragma once

#include "Controls.h"
#include "TestSupport.h"
#include "UserInput.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <ostream>

// A program folder with its Web folder, per-user settings of its own, an empty schedule and log,
// and helpers to drive a dialog by the names of its controls.
class DialogTest : public ProgramFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // As a user does: a mouse click on a button; a click into the box, Ctrl+A, then the keys of the
    // text (an empty text deletes what was there); a combo box that takes no typing is moved to
    // the entry of that text by the arrow keys.
    static void click(QWidget& w, const char* name) { UserInput::clickButton(w, name); }
    static void type(QWidget& w, const char* name, const QString& text);
    static QString text(QWidget& w, const char* name);

    // The titles and texts of the message boxes shown since the last call.
    QStringList takeMessages();

private:
    ConfigHome m_configHome;
};

#pragma once

#include "Controls.h"
#include "TestSupport.h"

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

    static void click(QWidget& w, const char* name) { child<QPushButton>(w, name)->click(); }
    static void type(QWidget& w, const char* name, const QString& text);
    static QString text(QWidget& w, const char* name);
    // As a user does: a click into the box, Ctrl+A, then the keys of the text (an empty text
    // deletes what was there); a mouse click on a button.
    static void typeKeys(QWidget& w, const char* name, const QString& text);
    static void press(QWidget& w, const char* name);

    // The titles and texts of the message boxes shown since the last call.
    QStringList takeMessages();
    // Keeps a picture of the window under <build>/artefacts/.
    static void screenshot(QWidget& w, const QString& name);
};

#pragma once

#include <QString>

#include <functional>

class QWidget;

// The program's one open and save dialog: the main window's file dialog, which the job editor,
// the business calendar dialog and the file editors use too. The caller sets the file name,
// filter ("Text (*.txt)|*.txt|All Files|*.*": description and pattern pairs split by "|"),
// initial folder and title, then shows it; Cancel returns false and changes nothing. A name
// saved without an extension gets the chosen filter's.
// Tests answer it through setAnswer, as they answer message boxes.
class CommonDialog
{
public:
    enum class Mode { Open, Save };

    // What a test sees of a shown dialog, and how it answers: an empty QString cancels.
    struct Request
    {
        Mode mode;
        QString fileName;
        QString filter;
        QString initDir;
        QString title;
    };
    using Answer = std::function<QString(const Request&)>;

    static CommonDialog& shared();
    // Test hook: answers every dialog from the function until it is cleared (empty function:
    // real dialogs).
    static void setAnswer(Answer answer);

    QString FileName;
    QString Filter;
    QString InitDir;
    QString DialogTitle;
    int FilterIndex = 1; // 1-based, as chosen in the dialog

    // True when the user chose a file (FileName then holds its full path).
    bool ShowOpen(QWidget* parent = nullptr);
    bool ShowSave(QWidget* parent = nullptr);

    // "A (*.a)|*.a|All|*.*" as the name filters of a Qt file dialog.
    static QStringList nameFilters(const QString& filter);
    // The extension (".a") the filter at the 1-based index names; empty for "*.*" or none.
    static QString filterExtension(const QString& filter, int index);

private:
    bool show(Mode mode, QWidget* parent);
};

/*
 * Shows the shared open or save dialog and stores the chosen path in FileName. When a test has set
 * an answer function, that function picks the file and no window opens; otherwise a QFileDialog is
 * built from the "|"-separated filter that nameFilters converts. The answer function lives in one
 * function-local static, so setAnswer affects every dialog until an empty function is set. On
 * Save, filterExtension reads the first pattern of the chosen pair to complete a name typed
 * without an extension.
 */
#include "ui/CommonDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace {
CommonDialog::Answer& answerer()
{
    static CommonDialog::Answer answer;
    return answer;
}
} // namespace

CommonDialog& CommonDialog::shared()
{
    static CommonDialog dialog;
    return dialog;
}

void CommonDialog::setAnswer(Answer answer)
{
    answerer() = std::move(answer);
}

bool CommonDialog::ShowOpen(QWidget* parent)
{
    return show(Mode::Open, parent);
}

bool CommonDialog::ShowSave(QWidget* parent)
{
    return show(Mode::Save, parent);
}

QStringList CommonDialog::nameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read in description and pattern pairs; a last description with no pattern is
    // dropped. "Text (*.txt)|*.txt|All|*.*" gives "Text (*.txt)" and "All (*.*)", and "*.a;*.b"
    // becomes "*.a *.b".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // The description may already name its patterns; Qt reads the last brackets.
        filters << (parts[i].contains(QLatin1Char('('))
                        ? parts[i].left(parts[i].indexOf(QLatin1Char('('))).trimmed() + QStringLiteral(" (") +
                              patterns + QLatin1Char(')')
                        : parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters;
}

bool CommonDialog::show(Mode mode, QWidget* parent)
{
    QString chosen;
    // The answer function sees the dialog's settings but never changes FilterIndex.
    if (answerer()) {
        chosen = answerer()(Request{mode, FileName, Filter, InitDir, DialogTitle});
    } else {
        QFileDialog dialog(parent, DialogTitle, InitDir);
        dialog.setAcceptMode(mode == Mode::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dialog.setFileMode(mode == Mode::Open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        const QStringList filters = nameFilters(Filter);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // An index outside 1..count leaves Qt's own first filter selected.
            if (FilterIndex >= 1 && FilterIndex <= filters.size())
                dialog.selectNameFilter(filters[FilterIndex - 1]);
        }
        if (!FileName.isEmpty())
            dialog.selectFile(FileName);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().constFirst();
            // A filter text not found gives indexOf -1, so FilterIndex becomes 0, and
            // filterExtension then adds nothing.
            FilterIndex = filters.indexOf(dialog.selectedNameFilter()) + 1;
        }
    }
    // Cancel, or an empty answer, returns before FileName is touched.
    if (chosen.isEmpty())
        return false;
    // A name typed without an extension gets the chosen filter's, so the file written is the
    // file a reference to it finds ("recipients" is saved as "recipients.lst").
    if (mode == Mode::Save && QFileInfo(chosen).suffix().isEmpty())
        chosen += filterExtension(Filter, FilterIndex);
    FileName = chosen;
    return true;
}

QString CommonDialog::filterExtension(const QString& filter, int index)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Index 2 reads part 3, the pattern of the second pair.
    const int patternPart = 2 * (index - 1) + 1;
    if (index < 1 || patternPart >= parts.size())
        return QString();
    const QString first = parts[patternPart].split(QLatin1Char(';')).constFirst().trimmed();
    if (!first.startsWith(QStringLiteral("*.")))
        return QString();
    // "*.lst" gives ".lst"; "*." gives ".", which the size check refuses.
    const QString extension = first.mid(1);
    // "*.*" and other wildcards name no one extension.
    if (extension.size() < 2 || extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?')))
        return QString();
    return extension;
}

#pragma once

#include "store/RtfText.h"
#include "store/TextFile.h"
#include "ui/WindowBase.h"

class QTextEdit;

// "Text View": one text file in an editable box that fills the window; closing after a change
// asks whether to save it. A rich-text file is shown with its formats and saved as rich text in
// its own terms; one holding what the box cannot keep (a picture, a header) opens read-only. Any
// other file is read by the text file rule and saved as it was read (its encoding and the line
// end of every line the edit kept), so only what the user changed changes. A plain file the box
// cannot show unchanged opens read-only.
class frmTextView : public QxWidget
{
    Q_OBJECT

public:
    static constexpr auto kTitle = "Text Edit";
    static constexpr int kMinResizeWidthTwips = 2400;
    static constexpr int kMinResizeHeightTwips = 1500;

    // Shows the viewer on a file. When it is open on another file, that file's window is closed
    // first (with its own save question), so no text is ever saved under another file's name.
    static frmTextView& open(const QString& file, Qt::WindowState state = Qt::WindowNoState,
                             bool setState = false);

    explicit frmTextView(const QString& editFile, QWidget* parent = nullptr);

    QString EditFile;
    bool bChanged = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load();
    bool saveFile();               // false when the file could not be written
    QStringList boxPieces() const; // the box's text between its line breaks
    QByteArray plainBytes(TextFile::Encoding* written) const;

    QTextEdit* m_TextFrm;
    bool m_rich = false;
    bool m_readOnly = false; // never saved over: the file could not be read, or not shown whole
    TextFile::Text m_form;   // how the plain file was written
    // What a rich-text file keeps beside the box's content: its tables, code page, header groups.
    RtfText::Source m_source;
};

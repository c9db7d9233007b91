#include "ui/main/frmTextView.h"

#include "platform/MessageService.h"
#include "platform/SaveFile.h"
#include "store/RtfText.h"
#include "store/ViewerLimits.h"
#include "ui/WindowSupport.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextDocument>
#include <QTextEdit>

namespace {
constexpr int kFirstWidthPixels = 640;
constexpr int kFirstHeightPixels = 420;
const QString kGeometrySection = QStringLiteral("TextView");

// Where the last line the window shows ends, when the bytes hold more lines than the viewer's
// limit; -1 when they do not. "\r\n", "\n" and a lone "\r" each end a line.
qsizetype endOfShownLines(const QByteArray& bytes)
{
    int lines = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c != '\n' && c != '\r')
            continue;
        const qsizetype end = i;
        if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n')
            ++i;
        if (++lines == ViewerLimits::kMaxParagraphs)
            return i + 1 < bytes.size() ? end : -1;
    }
    return -1;
}

// The open viewer; cleared as soon as it closes (its deletion comes later), so a viewer closed
// for another file is never shown again.
QPointer<frmTextView>& openViewer()
{
    static QPointer<frmTextView> viewer;
    return viewer;
}
} // namespace

frmTextView& frmTextView::open(const QString& file, Qt::WindowState state, bool setState)
{
    QPointer<frmTextView>& viewer = openViewer();
    if (viewer && viewer->EditFile != file)
        viewer->close(); // asks about its own file; only a failed save keeps it open
    if (!viewer) {
        viewer = new frmTextView(file);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
    }
    if (setState)
        viewer->setWindowState(state);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return *viewer;
}

frmTextView::frmTextView(const QString& editFile, QWidget* parent)
    : QxWidget(parent, kGeometrySection, Qt::Window), EditFile(editFile), m_TextFrm(new QTextEdit(this))
{
    setObjectName(QStringLiteral("frmTextView"));
    setWindowTitle(QStringLiteral("Text View"));
    m_TextFrm->setObjectName(QStringLiteral("TextFrm"));
    m_TextFrm->setAcceptRichText(false);
    // No layout: a layout would make the box's size the window's minimum, and the window could
    // not be made smaller again; resizeEvent places the box.
    setFirstSize(twips(kFirstWidthPixels), twips(kFirstHeightPixels));
    restorePlace();
    Form_Load();
    connect(m_TextFrm, &QTextEdit::textChanged, this, [this] { bChanged = true; });
}

void frmTextView::Form_Load()
{
    QString caption = EditFile + QStringLiteral(" (Text)");
    const QFileInfo info(EditFile);
    if (EditFile.isEmpty() || !info.exists()) {
        caption += QStringLiteral("  (New)");
    } else {
        QFile file(EditFile);
        if (file.open(QIODevice::ReadOnly) && file.size() > ViewerLimits::kMaxFileBytes) {
            // Not read: its document would not fit in the memory a window may take.
            m_readOnly = true;
            m_TextFrm->setReadOnly(true);
            Messages::show(QLatin1String(kTitle),
                           EditFile +
                               QStringLiteral(" is larger than %1 MB, more than this window can show; it is "
                                              "not read.")
                                   .arg(ViewerLimits::kMaxFileBytes >> 20));
        } else if (!file.isOpen()) {
            // Shown empty and never saved over: the file is not ours to overwrite blind.
            m_readOnly = true;
            m_TextFrm->setReadOnly(true);
            Messages::show(QLatin1String(kTitle), QStringLiteral("Cannot read ") + EditFile +
                                                      QStringLiteral(": ") + file.errorString());
        } else {
            const QByteArray bytes = file.readAll();
            m_rich = RtfText::isRtf(bytes);
            if (m_rich) {
                m_source = RtfText::read(bytes, *m_TextFrm->document());
                // What the box cannot hold would be gone after a save the user never made for it.
                if (!m_source.unkept.isEmpty()) {
                    m_readOnly = true;
                    m_TextFrm->setReadOnly(true);
                    Messages::show(QLatin1String(kTitle),
                                   EditFile + QStringLiteral(" holds ") + m_source.unkept +
                                       QStringLiteral(", which this window cannot keep; it "
                                                      "is shown read-only."));
                }
            } else {
                // A file of more lines than the window may hold is shown as far as the limit.
                const qsizetype cut = endOfShownLines(bytes);
                m_form = TextFile::parse(cut < 0 ? bytes : bytes.left(cut));
                m_TextFrm->setPlainText(m_form.pieces.join(u'\n'));
                // Characters the box turns into others (a paragraph separator becomes a line
                // break) would change the file at a save the user never made them for.
                TextFile::Encoding written;
                if (cut >= 0) {
                    m_readOnly = true;
                    m_TextFrm->setReadOnly(true);
                    Messages::show(QLatin1String(kTitle),
                                   EditFile +
                                       QStringLiteral(" holds more than %1 lines; the first %1 are shown, "
                                                      "read-only.")
                                           .arg(ViewerLimits::kMaxParagraphs));
                } else if (plainBytes(&written) != bytes) {
                    m_readOnly = true;
                    m_TextFrm->setReadOnly(true);
                    Messages::show(QLatin1String(kTitle),
                                   EditFile + QStringLiteral(" holds characters this window cannot show "
                                                             "unchanged; it is shown read-only."));
                }
            }
        }
    }
    setWindowTitle(caption);
    bChanged = false;
}

QStringList frmTextView::boxPieces() const
{
    // The raw text, not toPlainText(), which turns non-breaking spaces into blanks. Blocks are
    // separated by paragraph separators; Shift+Enter puts a line separator inside one.
    QString text = m_TextFrm->document()->toRawText();
    text.replace(QChar::LineSeparator, QChar::ParagraphSeparator);
    return text.split(QChar::ParagraphSeparator);
}

QByteArray frmTextView::plainBytes(TextFile::Encoding* written) const
{
    return TextFile::encode(TextFile::compose(boxPieces(), m_form), m_form.encoding, written);
}

bool frmTextView::saveFile()
{
    TextFile::Encoding written = m_form.encoding;
    const QByteArray bytes = m_rich ? RtfText::write(*m_TextFrm->document(), m_source) : plainBytes(&written);
    if (!WindowSupport::save(
            this, [this, &bytes] { SaveFiles::writeOrThrow(EditFile, bytes); },
            QStringLiteral("The file is as it was; the text stays in this window.")))
        return false;
    if (TextFile::becameUtf8(m_form.encoding, written))
        Messages::show(QLatin1String(kTitle),
                       QStringLiteral("The text holds characters that Windows-1252 cannot hold, so ") +
                           EditFile + QStringLiteral(" was saved as UTF-8."),
                       MessageService::Information);
    return true;
}

void frmTextView::closeEvent(QCloseEvent* event)
{
    if (bChanged && !m_readOnly &&
        Messages::show(QLatin1String(kTitle), QStringLiteral("Save changes"), MessageService::NoIcon,
                       MessageService::OkCancel) == MessageService::AnswerOk &&
        !saveFile()) {
        // The text stays on screen rather than being lost with a write that failed.
        event->ignore();
        return;
    }
    storePlace();
    if (openViewer() == this)
        openViewer().clear();
    event->accept();
}

void frmTextView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Below this size the box keeps its last size rather than shrinking with the window, which
    // still shrinks (the box is cut at its edge).
    const QSize outer = frameGeometry().size();
    const bool bigEnough = outer.width() * kTwipsPerPixel >= kMinResizeWidthTwips &&
                           outer.height() * kTwipsPerPixel >= kMinResizeHeightTwips;
    if (bigEnough || m_TextFrm->size().isEmpty())
        m_TextFrm->setGeometry(rect());
}

/*
 * Builds the two HTML status pages. HtmlEscape turns text into ASCII that cannot add markup, and
 * HtmlNavCell and HtmlPageBanner assemble the blue banner from escaped pieces. StatusPage gathers
 * a page's bytes in m_pending and hands them to a SaveFile once they reach kPagePiece, checking
 * when a line ends or raw bytes are added. finish() writes the rest and commits, so the old page
 * is replaced only by a complete one. WriteStatusPage runs that sequence for a whole list:
 * construct, stream each line, finish.
 */
#include "store/StatusPages.h"

#include "platform/ProgramFolder.h"
#include "platform/SafeOpen.h"
#include "platform/SaveFile.h"

#include <algorithm>

namespace CommonFile {

namespace {
// Codes from 127 up become numeric references, so every escaped text is pure ASCII.
constexpr char32_t kHighestPlainCode = 126;
// Pending bytes are handed to the file once they reach this size, checked at each line end and
// each appendBytes call.
constexpr qsizetype kPagePiece = 32 * 1024;
const QString kNavCellWidth = QStringLiteral("20%");

// Judges one UTF-16 unit. A surrogate half is above 126, so any text outside the Basic
// Multilingual Plane takes the escaping path.
bool needsEscape(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'&' || u == u'<' || u == u'>' || u == u'"' || u == u'\'' || u > kHighestPlainCode;
}

} // namespace

QString HtmlEscape(const QString& text)
{
    // Most texts need nothing escaped (the log page shows thousands): handed back as they are.
    if (std::none_of(text.cbegin(), text.cend(), needsEscape))
        return text;
    QString out;
    out.reserve(text.size());
    // Works on whole code points, so a surrogate pair becomes one reference: "é" gives "&#233;",
    // and U+1F600 gives "&#128512;".
    for (char32_t c : text.toUcs4()) {
        switch (c) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'\'':
            out += QStringLiteral("&#39;");
            break;
        default:
            if (c > kHighestPlainCode)
                out += QStringLiteral("&#%1;").arg(uint(c));
            else
                out += QChar(c);
        }
    }
    return out;
}

QString HtmlNavCell(const QString& caption, const QString& width, const QString& link)
{
    // A cell without a link has no anchor and a left-aligned caption; the banner uses these as
    // empty spacers.
    if (link.isEmpty())
        return QStringLiteral("<td width=\"") + HtmlEscape(width) +
               QStringLiteral("\"> <p align=\"left\"><b><font face=\"Arial\" size=\"2\" color=\"#FFFFFF\">") +
               HtmlEscape(caption) + QStringLiteral("</font></b></td>");
    return QStringLiteral("<td width=\"") + HtmlEscape(width) + QStringLiteral("\"><a href=\"") +
           HtmlEscape(link) +
           QStringLiteral("\"> <p align=\"center\"><b><font face=\"Arial\" size=\"2\" color=\"#FFFFFF\">") +
           HtmlEscape(caption) + QStringLiteral("</font></b></a></td>");
}

QString HtmlPageBanner(const QString& title)
{
    return QStringLiteral("<table width=\"100%\" bgcolor=\"#6699FF\"> <tr><td width=\"100%\">") +
           QStringLiteral("<b><font face=\"Arial\" size=\"6\" color=\"#FFFFFF\">") + HtmlEscape(title) +
           QStringLiteral("</font></b></td></tr></table>") +
           QStringLiteral("<table width=\"100%\" bgcolor=\"#6699FF\"><tr>") +
           HtmlNavCell(QStringLiteral("Status"), kNavCellWidth, QLatin1String(kLivePage)) +
           HtmlNavCell(QStringLiteral("Log"), kNavCellWidth, QLatin1String(kLogPage)) +
           HtmlNavCell(QString(), kNavCellWidth, QString()) +
           HtmlNavCell(QString(), kNavCellWidth, QString()) +
           HtmlNavCell(QStringLiteral("Server"), kNavCellWidth, QStringLiteral("server.htm")) +
           QStringLiteral("</tr></font></b></table>");
}

StatusPage::StatusPage(const QString& pageName)
    : m_path(ProgramFolder::file(QString::fromLatin1(kWebFolder) + u'/' + pageName)), m_file(m_path)
{
    const QString folder = ProgramFolder::file(QString::fromLatin1(kWebFolder));
    // The page file is opened only when the folder exists; otherwise the reason waits in
    // m_folderError for finish().
    if (QString reason; !SafeOpen::makeFolders(folder, &reason))
        m_folderError = QStringLiteral("cannot create the folder ") + reason;
    else if (m_file.open()) // the pages show the run log's records: the program's user's alone
        m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Leaves room for a full piece plus a line, since the size check comes only at a line end.
    m_pending.reserve(kPagePiece + 1024);
}

StatusPage& StatusPage::operator<<(const QString& line)
{
    // The line is taken as it is, unescaped.
    m_pending += line.toUtf8();
    endLine();
    return *this;
}

void StatusPage::appendMarkup(QLatin1StringView markup)
{
    // Markup never triggers a flush; endLine() checks the size when the line is done.
    m_pending.append(markup.data(), markup.size());
}

void StatusPage::appendEscaped(QStringView text)
{
    // A text with nothing to escape is ASCII up to 126, its own UTF-8; an escaped text is ASCII
    // too.
    const bool plain = std::none_of(text.cbegin(), text.cend(), needsEscape);
    if (!plain) {
        // Escaped output is ASCII, so toLatin1 gives its UTF-8 bytes.
        m_pending += HtmlEscape(text.toString()).toLatin1();
        return;
    }
    const qsizetype at = m_pending.size();
    // Each plain character is one byte, so the buffer grows by exactly text.size().
    m_pending.resize(at + text.size());
    char* out = m_pending.data() + at;
    for (const QChar c : text)
        *out++ = char(c.unicode());
}

void StatusPage::endLine()
{
    m_pending += "\r\n";
    if (m_pending.size() >= kPagePiece)
        writePending();
}

void StatusPage::appendBytes(QByteArrayView bytes)
{
    m_pending.append(bytes);
    if (m_pending.size() >= kPagePiece)
        writePending();
}

void StatusPage::writePending()
{
    // A failed write is kept for finish().
    m_file.write(m_pending);
    // Counted whether or not the write succeeded, so written() stays the size of the page as
    // built.
    m_flushed += m_pending.size();
    m_pending.resize(0);
}

bool StatusPage::finish(QString* error)
{
    writePending();
    // A folder failure takes precedence and skips the commit; a failed commit is reported with the
    // page's path.
    QString reason = m_folderError;
    if (reason.isEmpty() && !m_file.commit())
        reason = m_path + QStringLiteral(": ") + m_file.errorString();
    if (!reason.isEmpty() && error)
        *error = reason;
    return reason.isEmpty();
}

bool WriteStatusPage(const QString& pageName, const QStringList& lines, QString* error)
{
    StatusPage page(pageName);
    for (const QString& line : lines)
        page << line;
    return page.finish(error);
}

} // namespace CommonFile

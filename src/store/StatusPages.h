#pragma once

#include "platform/SaveFile.h"

#include <QString>
#include <QStringList>

// Pieces of the two status pages (Web/livestat.htm and Web/logstat.htm). Every text these put
// on a page is HTML-escaped, so names and messages cannot inject markup. The pages show the run
// log's records: they are the program's user's alone (0600), as the log is.
namespace CommonFile {

inline constexpr const char* kWebFolder = "Web";
// The pages' names in it: the live status page and the run log's page.
inline constexpr const char* kLivePage = "livestat.htm";
inline constexpr const char* kLogPage = "logstat.htm";

// "&", "<", ">", both quotes and every character above 126 as references.
QString HtmlEscape(const QString& text);

// One cell of the blue navigation bar; without a link, a left-aligned caption.
QString HtmlNavCell(const QString& caption, const QString& width, const QString& link);
// The banner with the title and the navigation bar, as one text.
QString HtmlPageBanner(const QString& title);

// Writes the lines (each ending CR LF) as the named page of the Web folder, recreating the
// folder when it is missing; the old page stays until the new one is complete. False with the
// reason when the page could not be written.
bool WriteStatusPage(const QString& pageName, const QStringList& lines, QString* error);

// The same, line by line as a page is built: a long page is never held whole.
class StatusPage
{
public:
    explicit StatusPage(const QString& pageName);
    StatusPage& operator<<(const QString& line);
    // A line in parts: markup as it is, texts HTML-escaped as HtmlEscape gives them; endLine()
    // ends it. Without a text built for each part: a log page shows thousands.
    void appendMarkup(QLatin1StringView markup);
    void appendEscaped(QStringView text);
    void endLine();
    // Bytes as they are: lines an earlier page holds.
    void appendBytes(QByteArrayView bytes);
    // The bytes of the page so far.
    qint64 written() const { return m_flushed + m_pending.size(); }
    // Puts the page in place; false with the reason when it could not be written (the old page
    // then stays).
    bool finish(QString* error);

private:
    void writePending();

    QString m_path;
    QString m_folderError;
    SaveFile m_file;
    QByteArray m_pending; // lines not yet written, handed to the file in pieces
    qint64 m_flushed = 0; // bytes handed to the file before the pending ones
};

} // namespace CommonFile

#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The copies of the program's own XML files that go to the support mailbox. They carry no value
// of a report parameter (of the schedule's parameter records, nor of the multi-run lines the run
// log's records name) and no value of a logon field (a connection's server, database, user and
// password; the connection file's and the mail server's passwords): only whether each was set
// ("********"), whatever the names. A connection string in any other field has its passwords
// masked as well. The program knows the shape of each of its files (the root, the records, the
// fields of each record); a file of any other shape (another root, an unknown field, attributes,
// comments past its heading, a declared document type) is refused rather than guessed at.
namespace SupportRedaction {

// The file's text with its secrets left out; nothing when the text is not one of the program's
// files or a secret in it cannot be found for certain.
std::optional<QString> redactText(const QString& text);
// The same for a file's bytes, in every form the data-file reader reads; the copy keeps its form.
std::optional<QByteArray> redactFile(const QByteArray& bytes);

// A text of connection details, line by line: every connection-string password masked; nothing
// when one cannot be found for certain.
std::optional<QString> maskConnectionText(const QString& text);

} // namespace SupportRedaction

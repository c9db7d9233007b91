#pragma once

#include <QString>
#include <QStringList>

// Expansion of address and printer lists ("a@x.com;<staff.lst>;b@3"): list-file references are
// replaced by the entries the list files hold, and "@" + digit by the default mail domains.
namespace qxShared {

inline constexpr auto kMissingListFileText = "Cannot find list file: ";

// List files first, then the default domains of the schedule. What kept a list file out (the
// run-log texts of a missing or unreadable one) is added to *problems when given.
QString ExpandRecipients(const QString& list, QStringList* problems = nullptr);

// Replaces every "<name>" entry by the entries of that list file. A name without a folder is a
// file of the program folder. A missing file is recorded in the run log and its reference
// dropped; a file already expanded is dropped when referred to again; an entry already in the
// list is not added twice. Expansion goes on after each of these.
QString ExpandListFiles(const QString& list, QStringList* problems = nullptr);

// "@" + digit that ends an entry becomes "@" + the schedule's default domain of that number.
QString ExpandDefaultDomains(const QString& list);
// The same with the ten domains given (index = digit); empty domains replace nothing.
QString ExpandDefaultDomains(const QString& list, const QStringList& domains);

} // namespace qxShared

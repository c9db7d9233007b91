#include "store/Recipients.h"

#include "platform/ProgramFolder.h"
#include "store/clsSchedule.h"
#include "store/ListFile.h"
#include "store/RunLogFile.h"
#include "store/SharedStores.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace qxShared {

namespace {

constexpr QChar kSeparator = u';';
constexpr QChar kReferenceOpen = u'<';
constexpr QChar kReferenceClose = u'>';

// A reference name without a folder, or with a relative one, belongs to the program folder.
QString listFilePath(const QString& name)
{
    const QString slashed = ProgramFolder::toSlashes(name);
    if (QDir::isAbsolutePath(slashed))
        return ProgramFolder::resolve(slashed);
    return ProgramFolder::file(slashed);
}

// A list file that adds no entries is recorded in the run log, and named to the caller.
void recordListProblem(const QString& text, QStringList* problems)
{
    RunLogFile::AppendForJobInProgress(text);
    if (problems && !problems->contains(text))
        problems->append(text);
}

QStringList domainsOfSchedule()
{
    QStringList domains;
    const clsSchedule& schedule = Schedule();
    for (int i = 0; i < clsSchedule::kDomainCount; ++i)
        domains << schedule.Domain(i);
    return domains;
}

// Duplicates are whole addresses, on purpose: a substring test would drop "om@x.com" beside
// "tom@x.com", a real recipient lost.
bool holdsEntry(const QStringList& entries, const QString& entry)
{
    const QString wanted = entry.trimmed();
    for (const QString& e : entries) {
        if (e.trimmed() == wanted)
            return true;
    }
    return false;
}

// Puts the replacement where the reference stood; when there is nothing to put, one separator
// next to the reference goes too, so no empty entry is left behind.
QString splice(QString before, const QString& replacement, QString after)
{
    if (replacement.isEmpty()) {
        int a = 0;
        while (a < after.size() && after[a] == u' ')
            ++a;
        if (a < after.size() && after[a] == kSeparator) {
            after.remove(0, a + 1);
            while (before.endsWith(u' '))
                before.chop(1);
        } else {
            int b = before.size();
            while (b > 0 && before[b - 1] == u' ')
                --b;
            if (b > 0 && before[b - 1] == kSeparator)
                before.truncate(b - 1);
        }
    }
    return before + replacement + after;
}

} // namespace

QString ExpandListFiles(const QString& list, QStringList* problems)
{
    QString text = list;
    QStringList expandedFiles;
    for (;;) {
        const int open = text.indexOf(kReferenceOpen);
        if (open < 0)
            break;
        const int close = text.indexOf(kReferenceClose, open + 1);
        if (close < 0)
            break;
        const QString name = text.mid(open + 1, close - open - 1);
        const QString before = text.left(open);
        const QString after = text.mid(close + 1);
        const QString path = listFilePath(name);

        if (!QFileInfo(path).isFile()) {
            recordListProblem(QString::fromLatin1(kMissingListFileText) + path, problems);
            text = splice(before, QString(), after);
            continue;
        }
        if (expandedFiles.contains(path)) {
            text = splice(before, QString(), after);
            continue;
        }
        expandedFiles << path;

        const QStringList present = (before + after).split(kSeparator);
        QStringList lines;
        QString reason;
        if (!ListFile::readEntries(path, &lines, true, &reason)) {
            // A list that exists but cannot be read is no empty list: the run log says so.
            recordListProblem(QStringLiteral("ERROR: Cannot read list file ") + path + QStringLiteral(" (") +
                                  reason + u')',
                              problems);
            text = splice(before, QString(), after);
            continue;
        }
        QStringList gathered;
        for (const QString& line : lines) {
            if (line.trimmed().isEmpty())
                continue;
            if (holdsEntry(present, line) || holdsEntry(gathered, line))
                continue;
            gathered << line;
        }
        text = splice(before, gathered.join(kSeparator), after);
    }
    return text;
}

QString ExpandDefaultDomains(const QString& list, const QStringList& domains)
{
    static const QRegularExpression shortcut(QStringLiteral("@([0-9])(?=$|[; >])"));
    QString result;
    qsizetype last = 0;
    auto it = shortcut.globalMatch(list);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int digit = m.captured(1).toInt();
        const QString domain = digit < domains.size() ? domains[digit] : QString();
        if (domain.isEmpty())
            continue;
        result += list.mid(last, m.capturedStart() - last);
        result += u'@' + domain;
        last = m.capturedEnd();
    }
    result += list.mid(last);
    return result;
}

QString ExpandDefaultDomains(const QString& list)
{
    return ExpandDefaultDomains(list, domainsOfSchedule());
}

QString ExpandRecipients(const QString& list, QStringList* problems)
{
    return ExpandDefaultDomains(ExpandListFiles(list, problems));
}

} // namespace qxShared

#include "store/XMLCodeImpl.h"

// Files that did not load whole: the unreadable ones, the copies kept in Backup/ and the check of a whole
// file's structure.

namespace XMLCode {

using namespace detail;

namespace {

// Data files whose last read failed, by absolute path: the writer keeps off them.
QSet<QString>& unreadableFiles()
{
    static QSet<QString> files;
    return files;
}

QString fileKey(const QString& fileName)
{
    return QFileInfo(fileName).absoluteFilePath();
}

constexpr auto kBackupFolder = "Backup";

} // namespace

std::unique_ptr<QFile> openDataFile(const QString& fileName)
{
    // A name that exists in any form (a dangling link, a folder) is not a missing file.
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || (!info.exists() && !info.isSymLink())) {
        // Nothing is left that a save could overwrite.
        if (!fileName.isEmpty())
            unreadableFiles().remove(fileKey(fileName));
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    QString failure;
    if (info.isDir())
        failure = QStringLiteral("it is a folder");
    // Only the program's own file in the program's own folder, never through another user's link.
    else if (!DataFile::open(*file, fileName, &failure))
        failure =
            failure.startsWith(fileName + QStringLiteral(": ")) ? failure.mid(fileName.size() + 2) : failure;
    if (!failure.isEmpty()) {
        unreadableFiles().insert(fileKey(fileName));
        throw QxError::fileAccess(fileName, failure);
    }
    return file;
}

void readDataFilePieces(QFile& file, const std::function<void(QByteArrayView)>& piece)
{
    const QString fileName = DataFile::nameOf(file);
    QByteArray buffer(kDataFilePiece, Qt::Uninitialized);
    bool failed = !file.seek(0);
    while (!failed) {
        // Each piece but the last is full, so the first holds the file's first bytes whole.
        qint64 filled = 0;
        while (filled < kDataFilePiece) {
            const qint64 got = file.read(buffer.data() + filled, kDataFilePiece - filled);
            if (got < 0)
                failed = true;
            if (got <= 0)
                break;
            filled += got;
        }
        if (failed || filled == 0)
            break;
        piece(QByteArrayView(buffer.constData(), filled));
        if (filled < kDataFilePiece)
            break;
    }
    if (failed || file.error() != QFileDevice::NoError) {
        unreadableFiles().insert(fileKey(fileName));
        throw QxError::fileAccess(fileName, file.errorString());
    }
    unreadableFiles().remove(fileKey(fileName));
}

std::optional<QByteArray> readDataFile(const QString& fileName)
{
    const std::unique_ptr<QFile> file = openDataFile(fileName);
    if (!file)
        return std::nullopt;
    const QByteArray bytes = file->readAll();
    if (file->error() != QFileDevice::NoError) {
        unreadableFiles().insert(fileKey(fileName));
        throw QxError::fileAccess(fileName, file->errorString());
    }
    unreadableFiles().remove(fileKey(fileName));
    return bytes;
}

bool isUnreadable(const QString& fileName)
{
    return unreadableFiles().contains(fileKey(fileName));
}

namespace {

// Where a copy of fileName goes in Backup/: "<name>-<yyyyMMddHHmmss>.<suffix>".
QString backupCopyName(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString folder = ProgramFolder::file(QLatin1String(kBackupFolder));
    QString reason; // a folder that cannot be made fails the copy's save, which names it
    SafeOpen::makeFolders(folder, &reason);
    const QString stamp = qxNow().toQDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString name = info.completeBaseName() + u'-' + stamp;
    if (!info.suffix().isEmpty())
        name += u'.' + info.suffix();
    return folder + u'/' + name;
}

} // namespace

QString keepUnreadCopy(const QString& fileName)
{
    QByteArray bytes;
    QString failure;
    if (!DataFile::read(fileName, &bytes, &failure))
        return QString();
    return keepUnreadCopy(fileName, bytes);
}

QString keepUnreadCopy(const QString& fileName, const QByteArray& bytes)
{
    // A copy of a data file is as private as the files that must be (the schedule, the run log).
    const QString copy = backupCopyName(fileName);
    SaveFile file(copy);
    if (!file.open())
        return QString();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(bytes);
    return file.commit() ? copy : QString();
}

namespace {

struct KeptContent
{
    size_t hash = 0;
    QString copy;
};

// The content of each data file already kept, so a file loaded twice is copied once.
QHash<QString, KeptContent>& keptContents()
{
    static QHash<QString, KeptContent> kept;
    return kept;
}

std::vector<KeptFile>& keptFiles()
{
    static std::vector<KeptFile> files;
    return files;
}

} // namespace

QString keepPartialFile(const QString& fileName, const QByteArray& bytes, const QString& reason)
{
    const size_t hash = qHash(bytes);
    const QString key = fileKey(fileName);
    const auto held = keptContents().constFind(key);
    if (held != keptContents().constEnd() && held->hash == hash && QFileInfo::exists(held->copy))
        return held->copy;
    const QString copy = keepUnreadCopy(fileName, bytes);
    if (copy.isEmpty())
        unreadableFiles().insert(key); // nothing replaces a file that could not be kept
    else
        keptContents().insert(key, KeptContent{hash, copy});
    keptFiles().push_back(KeptFile{fileName, copy, reason});
    return copy;
}

std::vector<KeptFile> takeKeptFiles()
{
    std::vector<KeptFile> files;
    files.swap(keptFiles());
    return files;
}

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.' || c == u':';
}

// The element name after "<" or "</" at from; empty when none stands there.
QStringView nameAt(QStringView line, qsizetype from)
{
    qsizetype end = from;
    while (end < line.size() && isNameChar(line[end]))
        ++end;
    return line.mid(from, end - from);
}

} // namespace

namespace {

// Where "</name>" first stands in the line at or after from; -1 when nowhere.
qsizetype closingTagAt(QStringView line, qsizetype from, QStringView name)
{
    // By its "<" alone: a search for one character is far cheaper than one for two.
    for (qsizetype at = line.indexOf(u'<', from); at >= 0; at = line.indexOf(u'<', at + 1)) {
        const qsizetype after = at + 2 + name.size();
        if (after < line.size() && line[at + 1] == u'/' && line[after] == u'>' &&
            line.mid(at + 2, name.size()) == name)
            return at;
    }
    return -1;
}

} // namespace

void StructureCheck::addLine(QStringView rawLine)
{
    ++m_lineNumber;
    const QStringView line = rawLine.trimmed();
    if (!line.isEmpty())
        m_anyText = true;
    if (!m_problem.isEmpty())
        return;
    if (!m_pendingBlock.isEmpty()) {
        // A long element's value goes on over any number of lines of text, up to the one that
        // ends in its closing tag. A line of markup (the writer escapes "<" in values) means
        // the element was never closed.
        const qsizetype closeAt = closingTagAt(line, 0, m_pendingBlock);
        if (closeAt < 0 && !line.startsWith(u'<'))
            return;
        if (closeAt < 0 || closeAt != line.size() - m_pendingBlock.size() - 3)
            fail(QStringLiteral("the element <%1> is not closed").arg(m_pendingBlock));
        m_pendingBlock.clear();
        return;
    }
    // Characters compared one by one: every line of a file passes here.
    const bool markupAfterLt = line.size() > 1 && line[0] == u'<';
    if (line.isEmpty() || (markupAfterLt && (line[1] == u'?' || line[1] == u'!')))
        return;
    if (m_rootClosed)
        return fail(QStringLiteral("text after the closing </%1>").arg(m_rootName));
    if (markupAfterLt && line[1] == u'/') {
        const QStringView name = nameAt(line, 2);
        if (name.isEmpty() || line.size() != name.size() + 3 || line.back() != u'>')
            return fail(QStringLiteral("the line is not understood"));
        if (m_open.empty() || m_open.back() != name)
            return fail(QStringLiteral("</%1> closes no open element").arg(name));
        m_open.pop_back();
        m_rootClosed = m_open.empty();
        return;
    }
    if (!line.startsWith(u'<'))
        return fail(QStringLiteral("the line is not understood"));
    const QStringView name = nameAt(line, 1);
    const qsizetype afterName = 1 + name.size();
    if (name.isEmpty() || afterName >= line.size())
        return fail(QStringLiteral("the line is not understood"));
    if (line[afterName] == u' ' || (line[afterName] == u'>' && line.size() == afterName + 1)) {
        // A container; only the root may carry attributes.
        if (line.back() != u'>' || line.indexOf(u'>') != line.size() - 1)
            return fail(QStringLiteral("the line is not understood"));
        if (m_open.empty()) {
            if (!m_rootName.isEmpty())
                return fail(QStringLiteral("a second root element"));
            m_rootName = name.toString();
        }
        m_open.push_back(name.toString());
        return;
    }
    if (line[afterName] != u'>')
        return fail(QStringLiteral("the line is not understood"));
    if (m_open.empty())
        return fail(QStringLiteral("<%1> stands outside the root element").arg(name));
    const qsizetype closeAt = closingTagAt(line, afterName, name);
    if (closeAt < 0)
        m_pendingBlock = name.toString();
    else if (closeAt != line.size() - name.size() - 3)
        fail(QStringLiteral("the line is not understood"));
}

void StructureCheck::fail(const QString& what)
{
    m_problem = QStringLiteral("line %1: %2").arg(m_lineNumber).arg(what);
}

QString StructureCheck::problem() const
{
    if (!m_problem.isEmpty())
        return m_problem;
    if (!m_pendingBlock.isEmpty())
        return QStringLiteral("the element <%1> is not closed at the end of the file").arg(m_pendingBlock);
    if (m_rootName.isEmpty())
        return m_anyText ? QStringLiteral("no data element was found") : QString();
    if (!m_rootClosed)
        return QStringLiteral("the file ends before its closing </%1>").arg(m_rootName);
    return QString();
}

} // namespace XMLCode

/*
 * Supports the mail client tests. A program-wide temporary folder holds the client's settings.
 * SendRecorder collects what a clsSendMail emits. parseMessage hands a written message to an
 * external Python reader and returns its JSON. KeptMailSettings writes settings in before a test
 * and empties the folder afterwards.
 */
#include "MailTestSupport.h"

#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

namespace {
// The client's own settings go to a private folder for the whole test program, set before any
// settings code runs.
struct PrivateConfigFolder
{
    // Runs during static initialisation, before main and any test, so every later settings access
    // sees this folder. The temporary folder is removed with the object when the program exits.
    PrivateConfigFolder() { qputenv("XDG_CONFIG_HOME", dir.path().toUtf8()); }
    QTemporaryDir dir;
};
PrivateConfigFolder g_configFolder;
} // namespace

QString testConfigFolder()
{
    return g_configFolder.dir.path();
}

SendRecorder::SendRecorder(clsSendMail& mail)
{
    QObject::connect(&mail, &clsSendMail::Status, &m_context, [this](const QString& s) {
        statuses << s;
        events << QStringLiteral("Status: ") + s;
    });
    QObject::connect(&mail, &clsSendMail::SendFailed, &m_context, [this](const QString& e) {
        failures << e;
        events << QStringLiteral("SendFailed");
    });
    QObject::connect(&mail, &clsSendMail::SendSuccesful, &m_context, [this] {
        ++successes;
        events << QStringLiteral("SendSuccesful");
    });
    QObject::connect(&mail, &clsSendMail::Progress, &m_context, [this](int p) { progress << p; });
}

QJsonObject parseMessage(const QString& emlPath, const QString& outDir)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(QX_SOURCE_DIR "/tests/mail_client/parse_mail.py"), emlPath, outDir});
    // A run that times out after 60 seconds or exits non-zero logs its stderr and gives an empty
    // object. Output that is not a JSON object also ends up empty, so callers see missing keys
    // rather than an error.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning("%s", process.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // An unreadable file and an empty one both give empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

KeptMailSettings::KeptMailSettings(std::initializer_list<std::pair<const char*, QString>> settings)
{
    const QString application = QStringLiteral("xsSendMail"), section = QStringLiteral("Settings");
    SettingsStore::set(application, section, QStringLiteral("PersistentSettings"), QStringLiteral("-1"));
    for (const auto& [key, value] : settings)
        SettingsStore::set(application, section, QLatin1String(key), value);
}

KeptMailSettings::~KeptMailSettings()
{
    // Removes the whole folder, including settings of any other application, then recreates it so
    // the path testConfigFolder returns still exists for the next test.
    QDir(testConfigFolder()).removeRecursively();
    QDir().mkpath(testConfigFolder());
}

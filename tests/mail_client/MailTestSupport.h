#pragma once

#include "ScriptedSmtpPeer.h"
#include "TestSupport.h"
#include "mail/clsSendMail.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <utility>
#include <ostream>

// Everything a send reported, in order.
struct SendRecorder
{
    explicit SendRecorder(clsSendMail& mail);
    QStringList statuses;
    QStringList failures;
    int successes = 0;
    QList<int> progress;
    QStringList events; // "Status: ...", "SendFailed", "SendSuccesful" in order
    int outcomes() const { return successes + int(failures.size()); }

private:
    QObject m_context; // ends the connections with the recorder
};

// Runs the reader script on a message file; the attachments land in outDir.
QJsonObject parseMessage(const QString& emlPath, const QString& outDir);

QByteArray fileBytes(const QString& path);

// Where the client's own settings are kept while the tests run.
QString testConfigFolder();

// The client's settings kept as a user's settings file keeps them: PersistentSettings on and
// these keys, until the object goes (then the built-in defaults again). A client made meanwhile
// starts from them and writes the properties it is given back there.
class KeptMailSettings
{
public:
    KeptMailSettings(std::initializer_list<std::pair<const char*, QString>> settings);
    ~KeptMailSettings();
    KeptMailSettings(const KeptMailSettings&) = delete;
    KeptMailSettings& operator=(const KeptMailSettings&) = delete;
};

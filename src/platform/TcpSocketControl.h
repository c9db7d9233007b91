#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QTcpSocket;

// The one TCP connection of the process that the mail client talks through. Its events are
// queued and so reach their receivers only while the caller pumps messages; an event that was
// queued before close() is dropped, so a new session never sees the last one's leftovers.
class TcpSocketControl : public QObject
{
    Q_OBJECT

public:
    enum State { Closed, Connecting, Connected, Closing, Error };

    static TcpSocketControl& instance();

    // The object whose session the socket carries; others ignore its events.
    void bind(QObject* owner);
    QObject* owner() const { return m_owner; }

    void setRemoteHost(const QString& host);
    QString remoteHost() const { return m_remoteHost; }
    void setRemotePort(int port);

    void connectToRemote(); // in the background: connected() or error() follows
    State state() const;
    bool isConnected() const { return state() == Connected; }
    void sendData(const QByteArray& data); // queued in order; sendProgress() follows
    QByteArray getData();                  // all that arrived since the last call
    void close();                          // back to Closed at once; the error state is cleared only here
    QString localIP() const;

signals:
    void connected();
    void closed();
    void dataArrival(qint64 bytes);
    void error(const QString& description);
    void sendProgress(qint64 bytesSent, qint64 bytesRemaining);

private:
    TcpSocketControl();
    template <typename F> void post(F&& emitter);

    QTcpSocket* m_socket;
    QPointer<QObject> m_owner;
    QString m_remoteHost;
    int m_remotePort = 0;
    bool m_errorLatched = false;
    quint64 m_generation = 0;
};

/*
 * Wraps one process-wide QTcpSocket and re-emits its signals as this object's own, each through a
 * queued call tagged with the current generation. close() raises the generation, so calls queued
 * before it are dropped when they run. A latched error flag makes state() report Error, whatever
 * the socket says, until the next connectToRemote() or close().
 */
#include "platform/TcpSocketControl.h"

#include <QHostAddress>
#include <QTcpSocket>

TcpSocketControl& TcpSocketControl::instance()
{
    static TcpSocketControl control;
    return control;
}

TcpSocketControl::TcpSocketControl() : m_socket(new QTcpSocket(this))
{
    connect(m_socket, &QTcpSocket::connected, this, [this] { post([this] { emit connected(); }); });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] { post([this] { emit closed(); }); });
    connect(m_socket, &QTcpSocket::readyRead, this,
            [this] { post([this] { emit dataArrival(m_socket->bytesAvailable()); }); });
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this](qint64 written) {
        // Read when the signal fires, not in the queued call, because by then more may have been
        // written or sent.
        qint64 waiting = m_socket->bytesToWrite();
        post([this, written, waiting] { emit sendProgress(written, waiting); });
    });
    // Any error except a remote hangup latches, so state() reports Error even once the socket
    // itself is unconnected.
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError code) {
        // A peer that hangs up is a close, not a failure of ours.
        if (code == QAbstractSocket::RemoteHostClosedError)
            return;
        m_errorLatched = true;
        QString description = m_socket->errorString();
        post([this, description] { emit error(description); });
    });
}

template <typename F> void TcpSocketControl::post(F&& emitter)
{
    // Captured now and compared when the queued call runs; a close() in between makes them differ,
    // and the signal is not emitted.
    quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation, emitter = std::forward<F>(emitter)] {
            if (generation == m_generation)
                emitter();
        },
        Qt::QueuedConnection);
}

void TcpSocketControl::bind(QObject* owner)
{
    m_owner = owner;
}

void TcpSocketControl::setRemoteHost(const QString& host)
{
    m_remoteHost = host;
}

void TcpSocketControl::setRemotePort(int port)
{
    m_remotePort = port;
}

void TcpSocketControl::connectToRemote()
{
    m_errorLatched = false;
    // The host is trimmed of blanks; a port outside 0..65535 wraps when narrowed, so 65537 becomes
    // 1.
    m_socket->connectToHost(m_remoteHost.trimmed(), quint16(m_remotePort));
}

TcpSocketControl::State TcpSocketControl::state() const
{
    if (m_errorLatched)
        return Error;
    switch (m_socket->state()) {
    case QAbstractSocket::UnconnectedState:
        return Closed;
    case QAbstractSocket::ConnectedState:
        return Connected;
    case QAbstractSocket::ClosingState:
        return Closing;
    default:
        // Host lookup, connecting and the other socket states all read as Connecting.
        return Connecting;
    }
}

void TcpSocketControl::sendData(const QByteArray& data)
{
    // Nothing is written unless connected, and an empty array is skipped, so no sendProgress
    // follows for it.
    if (m_socket->state() != QAbstractSocket::ConnectedState || data.isEmpty())
        return;
    m_socket->write(data);
    // Hand the bytes to the system now, so progress is reported as soon as they leave.
    m_socket->flush();
}

QByteArray TcpSocketControl::getData()
{
    return m_socket->readAll();
}

void TcpSocketControl::close()
{
    m_socket->abort();
    // Whatever was queued until now, the abort's own signals included, belongs to the old session.
    ++m_generation;
    m_errorLatched = false;
}

QString TcpSocketControl::localIP() const
{
    QHostAddress address = m_socket->localAddress();
    bool ok = false;
    quint32 v4 = address.toIPv4Address(&ok);
    // Only an address that converts to IPv4 is returned, as dotted text; any other, or no address
    // at all, gives an empty string.
    return ok ? QHostAddress(v4).toString() : QString();
}

#include "app/single_instance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <climits>
#include <cstdlib>
#include <memory>

namespace {

// The words go over as byte arrays, so file names stay bytes.
QByteArray packWords(const std::vector<std::string>& words) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << static_cast<quint32>(words.size());
    for (const std::string& w : words) s << QByteArray(w.data(), static_cast<qsizetype>(w.size()));
    return out;
}

// Reads one length-prefixed frame; false until all of it has arrived.
bool takeFrame(QLocalSocket& sock, QByteArray& buffer, QByteArray& frame) {
    buffer += sock.readAll();
    if (buffer.size() < 4) return false;
    QDataStream s(buffer);
    quint32 n = 0;
    s >> n;
    if (static_cast<quint64>(buffer.size()) < 4 + static_cast<quint64>(n)) return false;
    frame = buffer.mid(4, n);
    buffer.remove(0, 4 + n);
    return true;
}

void sendFrame(QLocalSocket& sock, const QByteArray& payload) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << static_cast<quint32>(payload.size());
    out += payload;
    sock.write(out);
    sock.flush();
}

std::string canonicalOf(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return buf;
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (::realpath(folder.c_str(), buf)) return std::string(buf) + "/" + name;
    return path;
}

}  // namespace

namespace instance {

std::string serverName(const std::string& linkFilePath) {
    const std::string canonical = canonicalOf(linkFilePath);
    const QByteArray hash =
        QCryptographicHash::hash(
            QByteArray(canonical.data(), static_cast<qsizetype>(canonical.size())),
            QCryptographicHash::Sha256)
            .toHex()
            .left(20);
    return "murrowen-" + std::to_string(::getuid()) + "-" + hash.toStdString();
}

std::optional<Reply> sendToRunning(const std::string& name, const std::vector<std::string>& words,
                                   int timeoutMs) {
    QLocalSocket sock;
    sock.connectToServer(QString::fromStdString(name));
    if (!sock.waitForConnected(1000)) return std::nullopt;
    sendFrame(sock, packWords(words));
    QByteArray buffer, frame;
    while (!takeFrame(sock, buffer, frame)) {
        if (!sock.waitForReadyRead(timeoutMs)) return std::nullopt;
    }
    QDataStream s(frame);
    qint32 code = 1;
    QByteArray message;
    s >> code >> message;
    return Reply{code, message.toStdString()};
}

}  // namespace instance

InstanceServer::InstanceServer(std::string name, Handler handle, QObject* parent)
    : QObject(parent),
      name_(std::move(name)),
      handle_(std::move(handle)),
      server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::onConnection);
}

bool InstanceServer::listen() {
    const QString name = QString::fromStdString(name_);
    if (server_->listen(name)) return true;
    if (server_->serverError() != QAbstractSocket::AddressInUseError) return false;
    // Someone answering there is a live instance; silence means a crash left the socket.
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(500)) return false;
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

void InstanceServer::onConnection() {
    while (QLocalSocket* sock = server_->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(sock, &QLocalSocket::disconnected, sock, &QObject::deleteLater);
        connect(sock, &QLocalSocket::readyRead, this, [this, sock, buffer] {
            QByteArray frame;
            if (!takeFrame(*sock, *buffer, frame)) return;
            QDataStream s(frame);
            quint32 n = 0;
            s >> n;
            std::vector<std::string> words;
            for (quint32 i = 0; i < n && i < 64 && s.status() == QDataStream::Ok; ++i) {
                QByteArray w;
                s >> w;
                words.emplace_back(w.constData(), static_cast<size_t>(w.size()));
            }
            QPointer<QLocalSocket> alive(sock);
            handle_(words, [alive](const instance::Reply& r) {
                if (!alive) return;  // the sender gave up waiting
                QByteArray reply;
                QDataStream out(&reply, QIODevice::WriteOnly);
                out << static_cast<qint32>(r.exitCode)
                    << QByteArray(r.message.data(), static_cast<qsizetype>(r.message.size()));
                sendFrame(*alive, reply);
                alive->disconnectFromServer();
            });
        });
    }
}

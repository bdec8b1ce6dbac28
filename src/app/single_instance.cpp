#include "app/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QIODevice>
#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "base/fd_closed_at_end.h"
#include "base/message.h"

namespace {

// The words go over as byte arrays, so file names stay bytes.
QByteArray packWords(const std::vector<std::string>& words) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << static_cast<quint32>(words.size());
    for (const std::string& w : words) s << QByteArray(w.data(), static_cast<qsizetype>(w.size()));
    return out;
}

// Takes one length-prefixed frame off the front of buffer; false until all of it has arrived.
bool takeFrame(QByteArray& buffer, QByteArray& frame) {
    if (buffer.size() < 4) return false;
    QDataStream s(buffer);
    quint32 n = 0;
    s >> n;
    if (static_cast<quint64>(buffer.size()) < 4 + static_cast<quint64>(n)) return false;
    frame = buffer.mid(4, n);
    buffer.remove(0, 4 + n);
    return true;
}

QByteArray framed(const QByteArray& payload) {
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << static_cast<quint32>(payload.size());
    out += payload;
    return out;
}

int msLeft(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

// All of bytes, waiting at most timeoutMs for room each time the socket is full.
bool sendAllOn(int fd, const QByteArray& bytes, int timeoutMs) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done,
                                 static_cast<size_t>(bytes.size() - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
    }
    return true;
}

bool addressFor(const std::string& path, sockaddr_un& a) {
    std::memset(&a, 0, sizeof a);
    a.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path, path.data(), path.size());
    return true;
}

int newSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0); }

// A connected socket, or -1 when nobody listens there (or one of another user does: foreign
// is set then). A listener whose queue is full says so at once; it is asked again until
// timeoutMs have passed.
int connectTo(const std::string& path, int timeoutMs, bool* foreign = nullptr) {
    if (foreign) *foreign = false;
    sockaddr_un a;
    if (!addressFor(path, a)) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int fd = newSocket();
        if (fd < 0) return -1;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0) {
            if (instance::peerIsUser(fd, ::getuid())) return fd;
            ::close(fd);
            if (foreign) *foreign = true;
            return -1;
        }
        const int err = errno;
        ::close(fd);
        if ((err != EAGAIN && err != EINTR) || msLeft(deadline) == 0) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::string joinedPath(std::string folder, const std::string& name) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + (folder == "/" ? "" : "/") + name;
}

// The runtime folder the session gives us, when it is one: a real folder of ours, closed to
// everybody else.
bool isOwnRuntimeFolder(const std::string& folder) {
    struct stat st;
    return !folder.empty() && folder[0] == '/' && ::lstat(folder.c_str(), &st) == 0 &&
           S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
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

std::string usePrivateFolder(const std::string& folder, bool create) {
    if (create && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return msg("cannot-create", "Cannot create {path}: {reason}",
                   {{"path", folder}, {"reason", std::strerror(errno)}});
    struct stat st;
    if (::lstat(folder.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            return msg("private-folder-link", "{path} is a symbolic link", {{"path", folder}});
        if (!S_ISDIR(st.st_mode))
            return msg("private-folder-not-folder", "{path} is not a folder", {{"path", folder}});
    }
    // Checked, and mended, on what was opened without following a link: nothing can be
    // swapped in between.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return msg("private-folder-unreadable", "Cannot open {path}: {reason}",
                   {{"path", folder}, {"reason", std::strerror(errno)}});
    const FdClosedAtEnd closer{fd};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid())
        return msg("private-folder-foreign", "{path} belongs to another user", {{"path", folder}});
    if ((st.st_mode & 0777) != 0700 && ::fchmod(fd, 0700) != 0)
        return msg("private-folder-open", "{path} is open to other users: {reason}",
                   {{"path", folder}, {"reason", std::strerror(errno)}});
    return {};
}

SocketPlace socketPlaceIn(const std::string& runtimeFolder, const std::string& tempFolder,
                          const std::string& name, bool create) {
    std::string folder = runtimeFolder;
    if (!isOwnRuntimeFolder(folder)) {
        folder = joinedPath(tempFolder.empty() ? "/tmp" : tempFolder,
                            "murrowen-" + std::to_string(::getuid()));
        struct stat st;
        if (!create && ::lstat(folder.c_str(), &st) != 0 && errno == ENOENT) return {};
        std::string problem = usePrivateFolder(folder, create);
        if (!problem.empty()) return {{}, std::move(problem)};
    }
    std::string path = joinedPath(folder, name);
    // Room for the name the socket is made under before it is linked into place, too.
    if (path.size() + std::strlen(".XXXXXX/s") >= sizeof(sockaddr_un::sun_path))
        return {{},
                msg("socket-path-long", "The socket's path is too long: {path}", {{"path", path}})};
    return {std::move(path), {}};
}

SocketPlace socketPlace(const std::string& name, bool create) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* tmp = std::getenv("TMPDIR");
    return socketPlaceIn(runtime ? runtime : "", tmp ? tmp : "", name, create);
}

bool peerIsUser(int fd, unsigned uid) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == uid;
}

std::optional<Reply> sendToRunning(const std::string& socketPath,
                                   const std::vector<std::string>& words, int timeoutMs) {
    const int fd = connectTo(socketPath, 1000);
    if (fd < 0) return std::nullopt;
    const FdClosedAtEnd line{fd};
    if (!sendAllOn(fd, framed(packWords(words)), timeoutMs)) return std::nullopt;
    QByteArray buffer, frame;
    while (!takeFrame(buffer, frame)) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, timeoutMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char chunk[4096];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return std::nullopt;  // it went away before it answered
        buffer.append(chunk, n);
    }
    QDataStream s(frame);
    qint32 code = 1;
    QByteArray message;
    s >> code >> message;
    return Reply{code, message.toStdString()};
}

}  // namespace instance

namespace {

// One second launch on the line: its words are read, the handler's reply goes back, and the
// line closes. Ends itself when the other side hangs up.
class InstanceCall : public QObject {
public:
    InstanceCall(int fd, QObject* parent) : QObject(parent), fd_(fd) {
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &InstanceCall::readSome);
    }
    ~InstanceCall() override {
        delete notifier_;
        if (fd_ >= 0) ::close(fd_);
    }
    std::function<void(InstanceCall*, const QByteArray&)> onFrame;

    void reply(const QByteArray& payload) {
        if (fd_ < 0) return;
        sendAllOn(fd_, framed(payload), 1000);
        hangUp();
    }

private:
    void readSome() {
        for (;;) {
            char chunk[4096];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            if (n <= 0) {
                hangUp();  // the sender gave up waiting, or never said anything
                return;
            }
            buffer_.append(chunk, n);
        }
        QByteArray frame;
        if (!asked_ && takeFrame(buffer_, frame)) {
            asked_ = true;
            if (onFrame) onFrame(this, frame);
        }
    }
    void hangUp() {
        delete notifier_;
        notifier_ = nullptr;
        ::close(fd_);
        fd_ = -1;
        deleteLater();
    }

    int fd_;
    QSocketNotifier* notifier_;
    QByteArray buffer_;
    bool asked_ = false;
};

}  // namespace

InstanceServer::InstanceServer(std::string socketPath, Handler handle, QObject* parent)
    : QObject(parent), path_(std::move(socketPath)), handle_(std::move(handle)) {}

InstanceServer::~InstanceServer() {
    if (fd_ < 0) return;
    delete notifier_;
    ::close(fd_);
    // Only our own socket: one that took over the name meanwhile stays.
    struct stat st;
    if (::lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_ && st.st_dev == device_)
        ::unlink(path_.c_str());
}

bool InstanceServer::listen() {
    if (fd_ >= 0) return true;
    if (bindAndListen()) return true;
    if (errno != EADDRINUSE) return false;
    // Someone answering there is a live instance; silence means a crash left the socket.
    // One of another user has no business in our folder, but is live: it stays.
    bool foreign = false;
    const int probe = connectTo(path_, 500, &foreign);
    if (probe >= 0 || foreign) {
        if (probe >= 0) ::close(probe);
        return false;
    }
    ::unlink(path_.c_str());
    return bindAndListen();
}

// The socket is made in a folder of our own, closed to others, and renamed into place: it is
// never reachable before it is the user's alone.
bool InstanceServer::bindAndListen() {
    sockaddr_un target;
    if (!addressFor(path_, target)) {
        errno = ENAMETOOLONG;
        return false;
    }
    struct stat st;
    if (::lstat(path_.c_str(), &st) == 0) {
        errno = EADDRINUSE;
        return false;
    }
    std::string folder = path_ + ".XXXXXX";
    if (!::mkdtemp(folder.data())) return false;
    const std::string inside = folder + "/s";
    const int fd = newSocket();
    sockaddr_un a;
    int err = 0;
    if (fd < 0 || !addressFor(inside, a)) {
        err = fd < 0 ? errno : ENAMETOOLONG;
    } else if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
               ::chmod(inside.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 50) != 0) {
        err = errno;
    } else if (::link(inside.c_str(), path_.c_str()) != 0) {
        // A link, not a rename: a socket another instance put there meanwhile is kept.
        err = errno == EEXIST ? EADDRINUSE : errno;
    }
    ::unlink(inside.c_str());
    ::rmdir(folder.c_str());
    if (err != 0) {
        if (fd >= 0) ::close(fd);
        errno = err;
        return false;
    }
    if (::lstat(path_.c_str(), &st) == 0) {
        inode_ = st.st_ino;
        device_ = st.st_dev;
    }
    fd_ = fd;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &InstanceServer::onConnection);
    return true;
}

void InstanceServer::onConnection() {
    for (;;) {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (!instance::peerIsUser(fd, ::getuid())) {
            ::close(fd);  // commands come from our own user only
            continue;
        }
        auto* call = new InstanceCall(fd, this);
        call->onFrame = [this](InstanceCall* c, const QByteArray& frame) {
            QDataStream s(frame);
            quint32 n = 0;
            s >> n;
            std::vector<std::string> words;
            for (quint32 i = 0; i < n && i < 64 && s.status() == QDataStream::Ok; ++i) {
                QByteArray w;
                s >> w;
                words.emplace_back(w.constData(), static_cast<size_t>(w.size()));
            }
            QPointer<InstanceCall> alive(c);
            handle_(words, [alive](const instance::Reply& r) {
                if (!alive) return;  // the sender gave up waiting
                QByteArray reply;
                QDataStream out(&reply, QIODevice::WriteOnly);
                out << static_cast<qint32>(r.exitCode)
                    << QByteArray(r.message.data(), static_cast<qsizetype>(r.message.size()));
                alive->reply(reply);
            });
        };
    }
}

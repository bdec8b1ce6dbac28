#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QSocketNotifier;

// One running window per links file. The window listens on a local socket named for the user
// and the file (a hash of its canonical path); a second launch connects to it and either asks
// it to come to the front or hands it a command (--add, --import), so the change shows at
// once and links.txt keeps one writer. A socket left behind by a crashed instance answers
// nobody and is taken over. Plain Unix sockets: a second launch needs no Qt application, and
// the window loads no network library for one socket (both show in the start-up time).
namespace instance {

// The socket's name: the user's id and a hash of the links file's canonical path (the file
// need not exist yet; its folder is resolved).
std::string serverName(const std::string& linkFilePath);

// What a second launch sends: the words of its command line, and what comes back.
struct Reply {
    int exitCode = 0;
    std::string message;
};
// Where the socket lies: the temporary folder ($TMPDIR, else /tmp) and the name.
std::string socketPath(const std::string& name);

// Sends words to the running instance and waits for its answer; nullopt when none is running
// (or it did not answer in time: timeoutMs without a byte from it).
std::optional<Reply> sendToRunning(const std::string& name, const std::vector<std::string>& words,
                                   int timeoutMs = 30000);

}  // namespace instance

class InstanceServer : public QObject {
    Q_OBJECT
public:
    // handle gets the words a second launch sent (none: come to the front; or a command) and
    // calls done with the reply, at once or when long work has finished.
    using Done = std::function<void(const instance::Reply&)>;
    using Handler = std::function<void(const std::vector<std::string>&, Done)>;
    InstanceServer(std::string name, Handler handle, QObject* parent = nullptr);
    // Listens, taking over a socket nobody answers on. False when another live instance holds
    // the name.
    bool listen();
    ~InstanceServer() override;

private:
    bool bindAndListen();
    void onConnection();
    std::string path_;
    Handler handle_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    unsigned long long inode_ = 0, device_ = 0;  // of the socket we put in place
};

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
//
// Nobody else may take part: the socket lies in a folder of the user's alone (the runtime
// folder, else one of ours in the temporary folder, checked before every use), and both ends
// check that the other runs as the same user. Where no such folder can be had, each launch
// runs on its own.
namespace instance {

// The socket's name: the user's id and a hash of the links file's canonical path (the file
// need not exist yet; its folder is resolved).
std::string serverName(const std::string& linkFilePath);

// Where the socket lies, or why it lies nowhere: path is empty when problem says why.
struct SocketPlace {
    std::string path;
    std::string problem;
};
// $XDG_RUNTIME_DIR when it is a folder of ours closed to others; otherwise "murrowen-UID" in
// the temporary folder ($TMPDIR, else /tmp), made (mode 0700) when create is set. Without
// create, a missing folder means no instance runs: an empty path and no problem.
SocketPlace socketPlace(const std::string& name, bool create);
SocketPlace socketPlaceIn(const std::string& runtimeFolder, const std::string& tempFolder,
                          const std::string& name, bool create);

// Empty when folder is a real folder (not a symbolic link) that belongs to us with mode 0700,
// after making it when missing (and create is set) and closing it to others when it is ours
// but open; otherwise what is wrong with it.
std::string usePrivateFolder(const std::string& folder, bool create);

// Whether the process at the other end of the connected Unix socket fd runs as uid.
bool peerIsUser(int fd, unsigned uid);

// What a second launch sends: the words of its command line, and what comes back.
struct Reply {
    int exitCode = 0;
    std::string message;
};

// Sends words to the instance listening at socketPath and waits for its answer; nullopt when
// none is running, one of another user answers, or it did not answer in time (timeoutMs
// without a byte from it).
std::optional<Reply> sendToRunning(const std::string& socketPath,
                                   const std::vector<std::string>& words, int timeoutMs = 30000);

}  // namespace instance

class InstanceServer : public QObject {
    Q_OBJECT
public:
    // handle gets the words a second launch sent (none: come to the front; or a command) and
    // calls done with the reply, at once or when long work has finished.
    using Done = std::function<void(const instance::Reply&)>;
    using Handler = std::function<void(const std::vector<std::string>&, Done)>;
    InstanceServer(std::string socketPath, Handler handle, QObject* parent = nullptr);
    // Listens, taking over a socket nobody answers on. False when another live instance holds
    // the name (or one of another user, which is left alone), or the path is empty.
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

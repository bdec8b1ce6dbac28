#pragma once

#include <QObject>
#include <csignal>
#include <functional>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C in a terminal, the end of a session) end the
// program the way closing its window does: the event loop ends and every destructor runs, so
// the single-instance socket goes away with the window instead of waiting to be taken over.
// The handler only writes the signal's number into a pipe; the event loop reads it and calls
// quit. A second signal while shutting down ends the process at once (the default action),
// and a signal ignored when we started (nohup) stays ignored. One at a time.
class QuitOnSignals : public QObject {
public:
    explicit QuitOnSignals(std::function<void(int signal)> quit, QObject* parent = nullptr);
    ~QuitOnSignals() override;  // the handlers from before come back

private:
    void onSignal();
    std::function<void(int)> quit_;
    QSocketNotifier* notifier_ = nullptr;
    int pipe_[2] = {-1, -1};
    struct sigaction before_[3] = {};
    bool installed_[3] = {};
};

/*
 * Hands termination signals from the signal handler to the Qt event loop through a non-blocking
 * pipe. The handler may use just async-signal-safe calls, so the quit callback runs later, from
 * onSignal().
 */
#include "app/quit_on_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace {

constexpr int kQuitSignals[3] = {SIGTERM, SIGINT, SIGHUP};

// Where the handler writes; -1 when no QuitOnSignals is alive.
volatile sig_atomic_t quitPipeWriteEnd = -1;

// errno is put back because the signal may land between a system call and the interrupted code's
// look at errno.
void writeQuitSignal(int signal) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    if (quitPipeWriteEnd >= 0) (void)!::write(quitPipeWriteEnd, &byte, 1);
    errno = saved;
}

}  // namespace

QuitOnSignals::QuitOnSignals(std::function<void(int)> quit, QObject* parent)
    : QObject(parent), quit_(std::move(quit)) {
    // A second object while one is alive stays inert: its pipe_ keeps -1, and its destructor
    // returns at once.
    if (quitPipeWriteEnd >= 0 || ::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    quitPipeWriteEnd = pipe_[1];
    notifier_ = new QSocketNotifier(pipe_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignals::onSignal);
    struct sigaction ours = {};
    ours.sa_handler = writeQuitSignal;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        if (::sigaction(kQuitSignals[i], nullptr, &before_[i]) != 0) continue;
        if (before_[i].sa_handler == SIG_IGN) continue;
        installed_[i] = ::sigaction(kQuitSignals[i], &ours, nullptr) == 0;
    }
}

QuitOnSignals::~QuitOnSignals() {
    if (pipe_[0] < 0) return;
    for (int i = 0; i < 3; ++i)
        if (installed_[i]) ::sigaction(kQuitSignals[i], &before_[i], nullptr);
    // The old handlers are back by now, so nothing writes to the pipe when its ends are closed
    // below.
    quitPipeWriteEnd = -1;
    delete notifier_;
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

void QuitOnSignals::onSignal() {
    unsigned char byte = 0;
    if (::read(pipe_[0], &byte, 1) != 1) return;
    // Once is enough: a shutdown that hangs is ended by the next signal.
    for (int i = 0; i < 3; ++i)
        if (installed_[i]) ::signal(kQuitSignals[i], SIG_DFL);
    notifier_->setEnabled(false);
    if (quit_) quit_(byte);
}

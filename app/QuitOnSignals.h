#pragma once

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread, so that a
// logout, `kill` or Ctrl-C ends the app through its event loop, and a removal under way
// finishes its item. The handler only writes a byte into a pipe; a socket notifier reads
// it in the event loop. One object at a time; the previous handlers come back when it
// goes.

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace sorvane {

class QuitOnSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;

    QuitOnSignals(const QuitOnSignals&) = delete;
    QuitOnSignals& operator=(const QuitOnSignals&) = delete;

Q_SIGNALS:
    // Once per batch of signals that arrived since the event loop last looked.
    void quitRequested();

private:
    void readPipe();

    int pipe_[2] = {-1, -1};
    QSocketNotifier* notifier_ = nullptr;
    struct sigaction previous_[3] = {};
};

} // namespace sorvane

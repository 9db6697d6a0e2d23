#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <initializer_list>
#include <memory>

namespace slm::cli {

// Turns signals into a Qt signal on the CLI thread: blocks them (construct it before any
// thread starts, so every thread inherits the mask) and reads them from a signalfd. Needs a
// QCoreApplication.
class SignalWatcher : public QObject {
    Q_OBJECT

public:
    // The signals that end a headless command as an interrupt does: SIGINT (Ctrl-C), SIGTERM,
    // SIGHUP (a closed terminal or remote session) and SIGQUIT (Ctrl-\\).
    SignalWatcher();
    explicit SignalWatcher(std::initializer_list<int> numbers);
    ~SignalWatcher() override;

signals:
    void received(int signal);

private:
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace slm::cli

#pragma once

#include <QObject>

class QLabel;
class QStatusBar;
class QTimer;

namespace slm {

// The CAP, NUM and SCRL panes at the right end of a status bar: each shows its name while
// its lock is on and is blank while it is off, and all stay blank where the platform does not
// report lock states (X11 reports them through XKB; Wayland, offscreen and others do not).
// Refreshed after every key event of the application and once a second (a lock changed in
// another window). GUI thread.
class LockKeyPanes : public QObject {
    Q_OBJECT

public:
    // Adds the three panes to bar as permanent widgets.
    explicit LockKeyPanes(QStatusBar* bar);
    ~LockKeyPanes() override;

    // The pane's text: "CAP", "NUM", "SCRL" or blank.
    QString capsText() const;
    QString numText() const;
    QString scrollText() const;

    // Reads the lock states now.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_caps;
    QLabel* m_num;
    QLabel* m_scroll;
    QTimer* m_timer;
};

}  // namespace slm

#pragma once

#include "gui/monitor_window.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QLabel;
class QUrl;

namespace slm {

class LockKeyPanes;

// "Sound Level Meter": the main window around the monitoring window, with the menus, toolbar
// and status bar. Closing asks what becomes of the data (MonitorWindow::confirmClose).
// GUI thread.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(MonitorWindow::Options options, QWidget* parent = nullptr);

    MonitorWindow* monitor() const { return m_monitor; }
    // A menu action by its object name ("run", "stop", "clearData", "setup", "dataLogger",
    // "open", "saveAs", "export", "printGraph", "printData", "exit", "manual", "auto",
    // "toolBar", "statusBar", "colorSetting", "contents", "about"); nullptr when unknown.
    QAction* action(const QString& name) const;

    // The window's size, place and tool bar as the last session left them; false (nothing
    // changed) when none were kept or they cannot be used.
    bool restoreRememberedGeometry();

    // The status bar: the lasting message, the link ("linkPane") and the lock-key panes.
    QString messageText() const;
    QString linkText() const;
    LockKeyPanes* lockKeys() const { return m_locks; }

    // The user guide shipped with the program, or an empty string when it is missing.
    static QString userGuidePath();
    // Where userGuidePath() looks, in order.
    static QStringList userGuidePlaces();

    // How "Contents" hands the guide to the desktop (QDesktopServices::openUrl unless a test
    // puts its own in); when it returns false the guide opens in the program's own viewer.
    void setUrlOpener(std::function<bool(const QUrl&)> opener) { m_openUrl = std::move(opener); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* addCommand(QMenu* menu, const QString& name, const QString& text, const QString& prompt);
    void buildMenus();
    void buildToolBar();
    void updateRunState(bool running);
    void openHelp();
    void showAbout();

    MonitorWindow* m_monitor;
    QToolBar* m_toolBar = nullptr;
    QLabel* m_ready = nullptr;
    QLabel* m_link = nullptr;
    LockKeyPanes* m_locks = nullptr;
    std::function<bool(const QUrl&)> m_openUrl;
};

}  // namespace slm

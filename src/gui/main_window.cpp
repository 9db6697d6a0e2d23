/*
 * Wraps the monitoring window in a main window with menus, a tool bar and a status bar whose panes
 * follow the monitor's signals. Each command is a QAction child that addCommand names and action
 * finds again by that name. The tool bar, the run-state update and the port-mode signal all rely
 * on that lookup, so buildMenus must run before buildToolBar and updateRunState. Closing asks the
 * monitor first, then hands it the window geometry and state as Base64 text to remember.
 */
#include "gui/main_window.h"

#include "gui/about_dialog.h"
#include "gui/gui_resources.h"
#include "gui/lock_key_panes.h"
#include "gui/logger/data_logger_window.h"
#include "gui/program_name.h"
#include "gui/user_guide_viewer.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>

namespace slm {

namespace {

// A command's text without its accelerator mark ("Export To Excel(&E)" -> "Export To
// Excel"), followed by its key when it has one: "Export To Excel (Ctrl+E)".
QString toolTipFor(const QAction* a)
{
    // Strips a trailing accelerator group such as "(&E)" or "(C)", then any '&' left. "Export To
    // Excel(&E)" becomes "Export To Excel", and with Ctrl+E it gains " (Ctrl+E)" in the platform's
    // native text.
    static const QRegularExpression mark(QStringLiteral("\\(&?.\\)$"));
    QString text = a->text().trimmed().remove(mark).remove('&').trimmed();
    if (!a->shortcut().isEmpty())
        text += QString(" (%1)").arg(a->shortcut().toString(QKeySequence::NativeText));
    return text;
}

constexpr int kNoticeMs = 10000;  // how long a passing notice stays over the message pane

}  // namespace

MainWindow::MainWindow(MonitorWindow::Options options, QWidget* parent) : QMainWindow(parent)
{
    // Resources are registered before the window icon and the menu icons are loaded from them.
    ensureGuiResources();
    setWindowTitle(kProgramName);
    setWindowIcon(QIcon(":/icons/slmeter.svg"));
    m_monitor = new MonitorWindow(std::move(options), this);
    setCentralWidget(m_monitor);
    buildMenus();
    buildToolBar();

    // Lasting messages sit in the status bar's own pane (a menu prompt covers it only while the
    // menu is open); passing notices come and go over it.
    m_ready = new QLabel("Ready", this);
    m_ready->setObjectName("messagePane");
    statusBar()->addWidget(m_ready, 1);
    m_link = new QLabel(m_monitor->linkText(), this);
    m_link->setObjectName("linkPane");
    statusBar()->addPermanentWidget(m_link);
    // LockKeyPanes adds its three permanent panes after the link pane, so they sit at the right
    // end.
    m_locks = new LockKeyPanes(statusBar());
    // A lasting message replaces the pane's text. A passing notice goes through showMessage, which
    // covers the pane for ten seconds and then reveals it again.
    connect(m_monitor, &MonitorWindow::lastingMessage, this, [this](const QString& text) { m_ready->setText(text); });
    connect(m_monitor, &MonitorWindow::statusMessage, this,
            [this](const QString& text) { statusBar()->showMessage(text, kNoticeMs); });
    connect(m_monitor, &MonitorWindow::linkChanged, this, [this](const QString& text) {
        m_link->setText(text);
        statusBar()->clearMessage();  // a notice about the link before is out of date
    });
    connect(m_monitor, &MonitorWindow::runningChanged, this, &MainWindow::updateRunState);
    // The port mode can also change on the monitor's side; checking one action of the exclusive
    // group unchecks the other.
    connect(m_monitor, &MonitorWindow::autoPortChanged, this, [this](bool autoPort) {
        action(autoPort ? "auto" : "manual")->setChecked(true);
    });
    // Starts as if no run were going: Run, Clear Data and Setup are enabled and Stop is disabled.
    updateRunState(false);
}

// Every command is a direct child of this window with an object name, which is how action finds
// it. With a null menu the caller places the action itself, as with DataLogger on the menu bar.
QAction* MainWindow::addCommand(QMenu* menu, const QString& name, const QString& text, const QString& prompt)
{
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!prompt.isEmpty())
        a->setStatusTip(prompt);
    if (menu)
        menu->addAction(a);
    return a;
}

QString MainWindow::messageText() const
{
    return m_ready->text();
}

QString MainWindow::linkText() const
{
    return m_link->text();
}

// Returns null for an unknown name, and callers here use the result directly, so every name they
// pass must already be made by buildMenus.
QAction* MainWindow::action(const QString& name) const
{
    return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

void MainWindow::buildMenus()
{
    MonitorWindow* m = m_monitor;
    QMenu* file = menuBar()->addMenu("File(&F)");
    QAction* open = addCommand(file, "open", "Open(&O)", "Open Data");
    open->setShortcut(QKeySequence("Ctrl+O"));
    open->setIcon(QIcon(":/icons/open.svg"));
    connect(open, &QAction::triggered, m, &MonitorWindow::openFile);
    QAction* save = addCommand(file, "saveAs", "Save as(&S)", "Save Data");
    save->setShortcut(QKeySequence("Ctrl+S"));
    save->setIcon(QIcon(":/icons/save.svg"));
    connect(save, &QAction::triggered, m, &MonitorWindow::saveAs);
    QAction* exportAction = addCommand(file, "export", "Export To Excel(&E)", "Export Data");
    exportAction->setShortcut(QKeySequence("Ctrl+E"));
    exportAction->setIcon(QIcon(":/icons/export.svg"));
    connect(exportAction, &QAction::triggered, m, &MonitorWindow::exportToExcel);
    QAction* exportCsv = addCommand(file, "exportCsv", "Export CSV(&V)", "Export the data as CSV");
    exportCsv->setShortcut(QKeySequence("Ctrl+Shift+E"));
    connect(exportCsv, &QAction::triggered, m, &MonitorWindow::exportCsv);
    connect(addCommand(file, "exportGraphImage", "Export Graph Image(&I)...", "Save the graph as shown as a PNG or SVG image"),
            &QAction::triggered, m, &MonitorWindow::exportGraphImage);
    QAction* printGraph = addCommand(file, "printGraph", "Print Graph(&G)", "Print Graph");
    printGraph->setShortcut(QKeySequence("Ctrl+P"));
    printGraph->setIcon(QIcon(":/icons/print.svg"));
    connect(printGraph, &QAction::triggered, m, &MonitorWindow::printGraph);
    QAction* printData = addCommand(file, "printData", "Print Data(&D)", "Print Data");
    printData->setShortcut(QKeySequence("Ctrl+Shift+P"));
    connect(printData, &QAction::triggered, m, &MonitorWindow::printData);
    file->addSeparator();
    QAction* exit = addCommand(file, "exit", "Exit(&X)", "Exit Application");
    exit->setShortcut(QKeySequence("Ctrl+Q"));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* realTime = menuBar()->addMenu("Real Time(&R)");
    QAction* run = addCommand(realTime, "run", "Run(&R)", "Run Real Time Monitoring");
    run->setShortcut(QKeySequence(Qt::Key_F5));
    run->setIcon(QIcon(":/icons/run.svg"));
    connect(run, &QAction::triggered, m, &MonitorWindow::run);
    QAction* stop = addCommand(realTime, "stop", "Stop(&S)", "Stop Real Time Monitoring");
    stop->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
    stop->setIcon(QIcon(":/icons/stop.svg"));
    connect(stop, &QAction::triggered, m, &MonitorWindow::stop);
    connect(addCommand(realTime, "clearData", "Clear Data(C)", "Clean Real Time Data"), &QAction::triggered, m,
            &MonitorWindow::clearData);
    connect(addCommand(realTime, "setup", "Setup(&U)", "Setting Real Time Parameter"), &QAction::triggered, m,
            &MonitorWindow::setup);

    // Placed straight on the menu bar as a command of its own, with no menu under it.
    QAction* logger = addCommand(nullptr, "dataLogger", "DataLogger(&D)", "Run DataLogger");
    menuBar()->addAction(logger);
    connect(logger, &QAction::triggered, m, &MonitorWindow::dataLogger);

    QMenu* port = menuBar()->addMenu("Com Port(&C)");
    // The group makes Manual and Auto exclusive; the first check comes from the monitor's current
    // mode.
    auto* portGroup = new QActionGroup(this);
    QAction* manual = addCommand(port, "manual", "Manual(&M)", {});
    QAction* autoPort = addCommand(port, "auto", "Auto(&A)", {});
    for (QAction* a : {manual, autoPort}) {
        a->setCheckable(true);
        portGroup->addAction(a);
    }
    autoPort->setChecked(m->autoPort());
    manual->setChecked(!m->autoPort());
    connect(manual, &QAction::triggered, m, &MonitorWindow::manualPort);
    connect(autoPort, &QAction::triggered, m, &MonitorWindow::autoPortCommand);

    QMenu* view = menuBar()->addMenu("View(&V)");
    QAction* toolBar = addCommand(view, "toolBar", "ToolBar(&T)", "Show or hide the toolbar");
    QAction* statusBarAction = addCommand(view, "statusBar", "StatusBar(&S)", "Show or hide the status bar");
    // Both start checked because both bars are shown; toggling either shows or hides its bar.
    for (QAction* a : {toolBar, statusBarAction}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    connect(toolBar, &QAction::toggled, this, [this](bool on) { m_toolBar->setVisible(on); });
    connect(statusBarAction, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });
    connect(addCommand(view, "colorSetting", "Color Setting", {}), &QAction::triggered, m, &MonitorWindow::colorSetting);
    connect(addCommand(view, "threshold", "Threshold Line(&L)...", "Set the threshold line and the level of the time above it"),
            &QAction::triggered, m, &MonitorWindow::thresholdSetting);
    QAction* liveTrend = addCommand(view, "liveTrend", "Live Trend", "Show the live level of the last ten minutes before a run");
    liveTrend->setCheckable(true);
    // Starts from the remembered setting, and each toggle is passed on to the monitor.
    liveTrend->setChecked(m->settings().liveTrend);
    connect(liveTrend, &QAction::toggled, m, &MonitorWindow::setLiveTrendShown);

    QMenu* help = menuBar()->addMenu("Help(&H)");
    QAction* contents = addCommand(help, "contents", "Contents(&C)", "Help");
    contents->setShortcut(QKeySequence(Qt::Key_F1));
    connect(contents, &QAction::triggered, this, &MainWindow::openHelp);
    QAction* about = addCommand(help, "about", "About(&A)", "Display program information, version number and copyright");
    about->setIcon(QIcon(":/icons/about.svg"));
    connect(about, &QAction::triggered, this, &MainWindow::showAbout);
}

void MainWindow::buildToolBar()
{
    m_toolBar = addToolBar("ToolBar");
    m_toolBar->setObjectName("mainToolBar");
    m_toolBar->setIconSize(QSize(22, 22));
    // The buttons reuse the menu actions, so they share their shortcut, icon and enabled state.
    m_toolBar->addAction(action("open"));
    m_toolBar->addSeparator();
    m_toolBar->addAction(action("saveAs"));
    m_toolBar->addAction(action("export"));
    m_toolBar->addAction(action("run"));
    m_toolBar->addAction(action("stop"));
    m_toolBar->addSeparator();
    m_toolBar->addAction(action("printGraph"));
    m_toolBar->addAction(action("about"));
    // Tool tips are set once the buttons exist, skipping separators, which are QActions too.
    for (QAction* a : m_toolBar->actions())
        if (!a->isSeparator())
            a->setToolTip(toolTipFor(a));
    // Keeps the View menu's check in step when the tool bar is hidden or shown some other way,
    // such as the main window's context menu.
    connect(m_toolBar, &QToolBar::visibilityChanged, action("toolBar"), &QAction::setChecked);
}

// Only Stop is available during a run; Run, Clear Data and Setup wait until it ends.
void MainWindow::updateRunState(bool running)
{
    action("run")->setEnabled(!running);
    action("stop")->setEnabled(running);
    action("clearData")->setEnabled(!running);
    action("setup")->setEnabled(!running);
}

bool MainWindow::restoreRememberedGeometry()
{
    const RememberedSettings& s = m_monitor->settings();
    // Missing geometry, or geometry that restoreGeometry refuses, returns false; the tool-bar
    // state is restored only after the geometry has been.
    if (s.windowGeometry.empty())
        return false;
    if (!restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(s.windowGeometry))))
        return false;
    restoreState(QByteArray::fromBase64(QByteArray::fromStdString(s.windowState)));
    return true;
}

QStringList MainWindow::userGuidePlaces()
{
    const QString dir = QCoreApplication::applicationDirPath();
    // Searched in order: next to the executable, then share/doc/slmeter one level above it, then
    // the system's doc folder.
    return {dir + "/user-guide.html", QDir::cleanPath(dir + "/../share/doc/slmeter/user-guide.html"),
            "/usr/share/doc/slmeter/user-guide.html"};
}

QString MainWindow::userGuidePath()
{
    for (const QString& candidate : userGuidePlaces()) {
        // The first place that exists wins, as a canonical absolute path; none found gives an
        // empty string.
        if (QFileInfo::exists(candidate))
            return QFileInfo(candidate).canonicalFilePath();
    }
    return {};
}

void MainWindow::openHelp()
{
    const QString path = userGuidePath();
    // When m_openUrl is set, it is used in place of QDesktopServices::openUrl.
    const auto open = m_openUrl ? m_openUrl : [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // The browser is tried only when a guide was found; the viewer below is shown when none was
    // found or the open call returned false.
    if (!path.isEmpty() && open(QUrl::fromLocalFile(path)))
        return;
    // No browser (or no guide): the program's own viewer says what there is.
    auto* viewer = new UserGuideViewer(path, userGuidePlaces(), this);
    // Each call makes a new viewer, given the found path (empty when none) and the places
    // searched.
    viewer->show();
    // The message is given only when a guide exists but the browser did not open it; with no
    // guide, the viewer itself says so.
    if (!path.isEmpty())
        m_ready->setText("No browser opened the user guide; it is shown here instead");
}

void MainWindow::showAbout()
{
    AboutDialog dialog(this);
    dialog.exec();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A refused close leaves everything as it was, including the remembered geometry.
    if (!m_monitor->confirmClose()) {
        event->ignore();
        return;
    }
    // The data-logger window goes first, so that its size and place are kept with the rest.
    if (DataLoggerWindow* logger = m_monitor->loggerWindow(); logger && logger->isVisible())
        logger->hide();
    // Taken after the logger window is hidden, and stored as Base64 text, which is the form
    // restoreRememberedGeometry decodes.
    const std::string geometry = saveGeometry().toBase64().toStdString();
    const std::string state = saveState().toBase64().toStdString();
    m_monitor->remember([&](RememberedSettings& s) {
        s.windowGeometry = geometry;
        s.windowState = state;
    });
    event->accept();
}

}  // namespace slm

#pragma once

#include "gui/monitor_window.h"
#include "link/port_lister.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <functional>

namespace slm::test {

// No real ports: detection finds nothing, so only the simulated meter is ever opened.
class NoPorts : public PortLister {
public:
    std::vector<SerialPortInfo> listPorts() override { return {}; }
};

// A window that opens no real port and follows no hot-plug, whose simulated meter shows
// `level` at 20 frames a second; settings in `settingsFolder` (empty: the process's own).
inline MonitorWindow::Options quietOptions(double level = 50.0, const QString& settingsFolder = QString())
{
    MonitorWindow::Options o;
    o.portLister = std::make_unique<NoPorts>();
    o.watchDevices = false;
    o.settingsFolder = settingsFolder;
    o.simulator.profile = LevelProfile::constant(level);
    o.simulator.framesPerSecond = 20;
    return o;
}

// Answers the next modal message box with `button` once it shows, and keeps its text in
// *text, its caption in *title and its default button in *defaultButton. Call right before
// the action that opens the box.
inline void answerMessageBox(QMessageBox::StandardButton button, QString* text = nullptr, QString* title = nullptr,
                             QMessageBox::StandardButton* defaultButton = nullptr)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, button, text, title, defaultButton] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (text)
            *text = box->text();
        if (title)
            *title = box->windowTitle();
        if (defaultButton)
            *defaultButton = box->standardButton(box->defaultButton());
        if (QAbstractButton* b = box->button(button))
            b->click();
        else
            box->reject();
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

// Runs `act` on the next modal dialog of type D once it shows.
template <typename D>
void onNextDialog(std::function<void(D*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

}  // namespace slm::test

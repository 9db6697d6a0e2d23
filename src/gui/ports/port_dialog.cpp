/*
 * Asks for the meter's port as a COM number or a device path, and keeps the dialog open until the
 * text parses. accept runs portPathFromUserText; when that fails it shows the red message and
 * reselects the text instead of closing. On success it stores the resolved path in m_devicePath
 * before closing the dialog.
 */
#include "gui/ports/port_dialog.h"

#include "link/port_detection.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace slm {

PortDialog::PortDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Port");
    // The edit starts at "3" with the text selected (see the end of the constructor), so typing
    // replaces it.
    m_edit = new QLineEdit("3", this);
    m_edit->setToolTip("A COM number from 0 to 256 (COM n is /dev/ttyUSBn) or a device path such as /dev/ttyACM0");
    m_message = new QLabel(this);
    m_message->setStyleSheet("color: #b00000");
    m_message->hide();

    auto* form = new QFormLayout;
    form->addRow("Com Port", m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &PortDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_message);
    layout->addWidget(buttons);
    m_edit->selectAll();
}

void PortDialog::setText(const QString& text)
{
    m_edit->setText(text);
    m_edit->selectAll();
}

QString PortDialog::enteredText() const
{
    return m_edit->text().trimmed();
}

void PortDialog::accept()
{
    // The raw text is parsed here, while enteredText returns it trimmed.
    const auto path = portPathFromUserText(m_edit->text().toStdString());
    if (!path) {
        m_message->setText("Enter an integer between 0 and 256, or a device path.");
        m_message->show();
        m_edit->setFocus();
        m_edit->selectAll();
        return;
    }
    m_devicePath = QString::fromStdString(*path);
    QDialog::accept();
}

}  // namespace slm

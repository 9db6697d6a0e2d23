#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

namespace slm {

// "Port": the manual port choice. Accepts a COM number 0..256 (COM n is /dev/ttyUSB<n>), "COM n"
// or a device path; anything else keeps the dialog open with a message under the field.
class PortDialog : public QDialog {
    Q_OBJECT
public:
    explicit PortDialog(QWidget* parent = nullptr);

    void setText(const QString& text);
    // The device path chosen and what the user typed; valid after the dialog was accepted.
    QString devicePath() const { return m_devicePath; }
    QString enteredText() const;

public slots:
    void accept() override;

private:
    QLineEdit* m_edit;
    QLabel* m_message;
    QString m_devicePath;
};

}  // namespace slm

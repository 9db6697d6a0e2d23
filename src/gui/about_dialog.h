#pragma once

#include <QDialog>

namespace slm {

// "About": the program's icon, "Version 1.1" and one line about the program; OK closes it.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace slm

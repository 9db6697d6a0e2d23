/*
 * Builds the About box entirely in its constructor. The icon, two text lines and the OK button are
 * children of the dialog, laid out in a grid where the icon and the button span both text rows.
 */
#include "gui/about_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace slm {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("About");
    auto* icon = new QLabel(this);
    // Uses the icon the dialog has at construction; a later change of the window icon does not
    // update this label.
    icon->setPixmap(windowIcon().pixmap(48, 48));
    auto* version = new QLabel("Version 1.1", this);
    auto* line = new QLabel("slmeter: the desktop companion of the hand-held sound level meter", this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // OK closes the dialog through accept.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(version, 0, 1);
    grid->addWidget(line, 1, 1);
    grid->addWidget(buttons, 0, 2, 2, 1, Qt::AlignTop);
    grid->setHorizontalSpacing(16);
}

}  // namespace slm

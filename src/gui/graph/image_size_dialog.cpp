/*
 * Offers a modal choice between the size shown on screen and a width and height typed into spin
 * boxes, and returns it through ask. The spin boxes start at 1600 x 900 and are disabled. The
 * other-size button's toggled signal enables them only while it is checked. chosenSize reads the
 * radio state at the moment it is called.
 */
#include "gui/graph/image_size_dialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace slm {

ImageSizeDialog::ImageSizeDialog(QSize shown, QWidget* parent) : QDialog(parent), m_shown(shown)
{
    setWindowTitle("Image Size");
    m_asShown = new QRadioButton(QString("As shown (%1 x %2 pixels)").arg(shown.width()).arg(shown.height()), this);
    m_asShown->setObjectName("asShown");
    auto* other = new QRadioButton("Other size:", this);
    other->setObjectName("otherSize");
    m_width = new QSpinBox(this);
    m_width->setObjectName("width");
    m_width->setRange(kMinWidth, kMaxSide);
    m_width->setValue(1600);
    m_height = new QSpinBox(this);
    m_height->setObjectName("height");
    m_height->setRange(kMinHeight, kMaxSide);
    m_height->setValue(900);
    // The boxes are disabled by hand in the loop below, since the toggled connections that drive
    // their state are only made afterwards.
    m_asShown->setChecked(true);
    for (QSpinBox* box : {m_width, m_height}) {
        box->setSuffix(" px");
        box->setEnabled(false);
    }
    connect(other, &QRadioButton::toggled, m_width, &QWidget::setEnabled);
    connect(other, &QRadioButton::toggled, m_height, &QWidget::setEnabled);

    auto* grid = new QGridLayout;
    grid->addWidget(m_asShown, 0, 0, 1, 3);
    grid->addWidget(other, 1, 0, 1, 3);
    grid->addWidget(new QLabel("Width:", this), 2, 1);
    grid->addWidget(m_width, 2, 2);
    grid->addWidget(new QLabel("Height:", this), 3, 1);
    grid->addWidget(m_height, 3, 2);
    grid->setColumnMinimumWidth(0, 16);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

QSize ImageSizeDialog::chosenSize() const
{
    // Spin box values stay within the ranges set above, so another size is never below 200 x 120
    // or above 8192 on a side.
    return m_asShown->isChecked() ? m_shown : QSize(m_width->value(), m_height->value());
}

std::optional<QSize> ImageSizeDialog::ask(QWidget* parent, QSize shown)
{
    ImageSizeDialog dialog(shown, parent);
    // The dialog lives on the stack, so exec blocks and the dialog is destroyed on return; Cancel,
    // Escape or the close box all give nullopt.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosenSize();
}

}  // namespace slm

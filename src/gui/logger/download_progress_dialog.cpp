/*
 * Shows a fixed message above a progress bar and a Cancel button. The owner moves the bar through
 * setProgress and can read its position and top back through value and maximum.
 */
#include "gui/logger/download_progress_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace slm {

DownloadProgressDialog::DownloadProgressDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("DataLogger");
    setModal(true);
    auto* text = new QLabel("Accepting Data now! Waiting.......", this);
    m_bar = new QProgressBar(this);
    // A range of 0..1 rather than 0..0 keeps the bar from showing Qt's busy animation before a
    // size is known.
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    m_bar->setTextVisible(true);
    m_bar->setMinimumWidth(300);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(m_bar);
    layout->addWidget(buttons);
}

void DownloadProgressDialog::setProgress(int received, int expected)
{
    // An expected size of 0 or less becomes 1, so the range never collapses; received is clamped,
    // so 1200 of 1000 shows 1000.
    const int top = std::max(expected, 1);
    m_bar->setRange(0, top);
    m_bar->setValue(std::clamp(received, 0, top));
}

int DownloadProgressDialog::value() const
{
    return m_bar->value();
}

int DownloadProgressDialog::maximum() const
{
    return m_bar->maximum();
}

}  // namespace slm

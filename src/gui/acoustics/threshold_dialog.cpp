/*
 * Edits a ThresholdSetting: a check box for whether the line is shown, and a one-decimal level
 * spin box limited to kThresholdMin to kThresholdMax. edit builds the dialog from the current
 * setting and runs it modally. It returns choice() only when the dialog is accepted, so a cancel
 * leaves the caller's setting untouched.
 */
#include "gui/acoustics/threshold_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace slm {

ThresholdDialog::ThresholdDialog(const ThresholdSetting& current, QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Threshold");
    m_shown = new QCheckBox("Show the threshold line at", this);
    m_shown->setChecked(current.shown);
    m_level = new QDoubleSpinBox(this);
    // Levels are written with a decimal point everywhere in the program.
    m_level->setLocale(QLocale::c());
    m_level->setDecimals(1);
    // The range is set before the value; otherwise setValue would clamp against the spin box's
    // default range of 0 to 99.99.
    m_level->setRange(kThresholdMin, kThresholdMax);
    m_level->setSingleStep(1.0);
    m_level->setValue(current.level);
    // The level can be edited only while the line is shown; the connection below keeps this in
    // step with later toggles.
    m_level->setEnabled(current.shown);
    connect(m_shown, &QCheckBox::toggled, m_level, &QWidget::setEnabled);

    auto* row = new QHBoxLayout;
    row->addWidget(m_shown);
    row->addWidget(m_level);
    row->addWidget(new QLabel("dB", this));
    auto* note = new QLabel("The Acoustics groups show the time the level spends above it.", this);
    note->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(note);
    layout->addWidget(buttons);
}

ThresholdSetting ThresholdDialog::choice() const
{
    // The level is returned even when the box is unchecked, so it is kept for the next time the
    // line is shown.
    return ThresholdSetting{m_shown->isChecked(), m_level->value()};
}

std::optional<ThresholdSetting> ThresholdDialog::edit(const ThresholdSetting& current, QWidget* parent)
{
    ThresholdDialog dialog(current, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

}  // namespace slm

#pragma once

#include "core/settings/remembered_settings.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QDoubleSpinBox;

namespace slm {

// "Threshold": whether the graphs show the threshold line, and its level (dB, one decimal,
// kThresholdMin to kThresholdMax). GUI thread.
class ThresholdDialog : public QDialog {
    Q_OBJECT

public:
    explicit ThresholdDialog(const ThresholdSetting& current, QWidget* parent = nullptr);

    ThresholdSetting choice() const;
    QCheckBox* shownBox() const { return m_shown; }
    QDoubleSpinBox* levelBox() const { return m_level; }

    // Shows the dialog; the new setting, or nullopt when cancelled.
    static std::optional<ThresholdSetting> edit(const ThresholdSetting& current, QWidget* parent);

private:
    QCheckBox* m_shown = nullptr;
    QDoubleSpinBox* m_level = nullptr;
};

}  // namespace slm

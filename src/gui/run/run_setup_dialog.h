#pragma once

#include "core/common/local_time.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace slm {

// "Real-Time Setup": how many samples a run records and how often, with the recording
// cycle and the start and end times it implies. The cycle is shown in words when the dialog
// opens (at 0.5 s) and as h:m:s from the first second on, following the chosen rate.
class RunSetupDialog : public QDialog {
    Q_OBJECT
public:
    struct Result {
        int groupNumber = 40000;
        int rateIndex = 2;
    };

    // now() supplies the wall clock (injected so tests control it).
    explicit RunSetupDialog(int groupNumber, std::function<WallSeconds()> now = {}, QWidget* parent = nullptr);

    Result choice() const { return m_result; }

    // Recomputes the cycle and times as the one-second timer does.
    void refresh();

    QString cycleText() const;
    QString startTimeText() const;
    QString endTimeText() const;
    QString validationMessage() const;

public slots:
    void accept() override;

private:
    // The group number typed, when it is an integer at all (it may be out of range).
    std::optional<long> typedGroupNumber() const;
    void validate();
    void show(bool words);

    std::function<WallSeconds()> m_now;
    QLineEdit* m_groupEdit;
    QComboBox* m_rateCombo;
    QLineEdit* m_cycleEdit;
    QLineEdit* m_startEdit;
    QLineEdit* m_endEdit;
    QLabel* m_message;
    QPushButton* m_startButton;
    QTimer* m_timer;
    int m_groupNumber;
    Result m_result;
};

}  // namespace slm

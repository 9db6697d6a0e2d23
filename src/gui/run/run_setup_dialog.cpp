/*
 * Asks for a group number and a sampling rate and shows the recording cycle they imply. validate
 * parses the group text, updates m_groupNumber and enables Start only for an in-range integer.
 * show passes the group number, the rate and the injected clock to recordingCycle and writes the
 * cycle and times into read-only fields. Edits, rate changes and a one-second timer all recompute
 * those fields. accept validates once more and copies the choice into m_result, which choice()
 * returns.
 */
#include "gui/run/run_setup_dialog.h"

#include "core/run/recording_cycle.h"
#include "core/run/run_control.h"
#include "core/samples/sampling_rates.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace slm {

RunSetupDialog::RunSetupDialog(int groupNumber, std::function<WallSeconds()> now, QWidget* parent)
    : QDialog(parent), m_now(std::move(now)), m_groupNumber(groupNumber)
{
    // With no clock supplied, the dialog uses the system wall clock in whole seconds since the
    // epoch.
    if (!m_now)
        m_now = [] { return static_cast<WallSeconds>(QDateTime::currentSecsSinceEpoch()); };
    setWindowTitle("Real-Time Setup");

    m_groupEdit = new QLineEdit(QString::number(groupNumber), this);
    m_rateCombo = new QComboBox(this);
    for (const SamplingRate& r : kSamplingRates)
        m_rateCombo->addItem(r.setupText);
    m_rateCombo->setCurrentIndex(kDefaultRateIndex);
    m_cycleEdit = new QLineEdit(this);
    m_startEdit = new QLineEdit(this);
    m_endEdit = new QLineEdit(this);
    // These three fields only display computed values, so the user cannot edit them.
    for (QLineEdit* e : {m_cycleEdit, m_startEdit, m_endEdit})
        e->setReadOnly(true);
    m_message = new QLabel(this);
    m_message->setStyleSheet("color: #b00000");

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("The Group Number of Real-Time Record Data", this), 0, 0);
    grid->addWidget(m_groupEdit, 0, 1);
    grid->addWidget(new QLabel("(Setting up the number according to your need)", this), 1, 0, 1, 3);
    grid->addWidget(m_message, 2, 0, 1, 3);
    grid->addWidget(new QLabel("Real-Time Sampling Rate ", this), 3, 0);
    grid->addWidget(m_rateCombo, 3, 1);
    grid->addWidget(new QLabel("Second", this), 3, 2);
    grid->addWidget(new QLabel("Recording cycle ", this), 4, 0);
    grid->addWidget(m_cycleEdit, 4, 1, 1, 2);
    grid->addWidget(new QLabel("Start Time", this), 5, 0);
    grid->addWidget(m_startEdit, 5, 1, 1, 2);
    grid->addWidget(new QLabel("End Time", this), 6, 0);
    grid->addWidget(m_endEdit, 6, 1, 1, 2);

    auto* buttons = new QDialogButtonBox(this);
    m_startButton = buttons->addButton("Start", QDialogButtonBox::AcceptRole);
    m_startButton->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &RunSetupDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    // validate runs before refresh, so the recomputed cycle already uses the number just typed.
    connect(m_groupEdit, &QLineEdit::textChanged, this, [this] {
        validate();
        refresh();
    });
    // A rate change cannot make the group number invalid, so it only recomputes.
    connect(m_rateCombo, &QComboBox::currentIndexChanged, this, [this] { refresh(); });

    // The timer keeps the start and end times following the clock. Its first tick also replaces
    // the words form shown at construction with the h:m:s form for the selected rate.
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &RunSetupDialog::refresh);
    m_timer->start();

    validate();
    // The words form is shown once, at the default rate, whatever the combo holds.
    show(true);
}

std::optional<long> RunSetupDialog::typedGroupNumber() const
{
    bool ok = false;
    // The text is trimmed and parsed in base 10. " 123 " parses as 123, while "", "12a" and "0x10"
    // fail.
    const long n = m_groupEdit->text().trimmed().toLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return n;
}

void RunSetupDialog::validate()
{
    const auto n = typedGroupNumber();
    QString message;
    if (!n)
        message = "Enter an integer.";
    else if (*n < RunControl::kMinGroupNumber || *n > RunControl::kMaxGroupNumber)
        message = QString("Enter an integer between %1 and %2.").arg(RunControl::kMinGroupNumber).arg(RunControl::kMaxGroupNumber);
    // Text that is not an integer leaves the last number in force; an out-of-range number is
    // used for the cycle all the same, but Start stays refused until it is back in range.
    if (n && *n >= -1000000000L && *n <= 1000000000L)
        m_groupNumber = static_cast<int>(*n);
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    // Start is enabled exactly when there is no message, so its enabled state doubles as the
    // validity flag that accept checks.
    m_startButton->setEnabled(message.isEmpty());
}

QString RunSetupDialog::validationMessage() const
{
    return m_message->text();
}

void RunSetupDialog::show(bool words)
{
    // The words form always uses 0.5 s, as when the dialog opens; later the chosen rate.
    const double rate = words ? kSamplingRates[kDefaultRateIndex].seconds : kSamplingRates[m_rateCombo->currentIndex()].seconds;
    const RecordingCycle c = recordingCycle(m_groupNumber, rate, m_now());
    m_cycleEdit->setText(QString::fromStdString(words ? c.cycleWords : c.cycleClock));
    m_startEdit->setText(QString::fromStdString(c.startTime));
    m_endEdit->setText(QString::fromStdString(c.endTime));
}

void RunSetupDialog::refresh()
{
    show(false);
}

QString RunSetupDialog::cycleText() const
{
    return m_cycleEdit->text();
}

QString RunSetupDialog::startTimeText() const
{
    return m_startEdit->text();
}

QString RunSetupDialog::endTimeText() const
{
    return m_endEdit->text();
}

void RunSetupDialog::accept()
{
    // Validating again here covers any way accept is reached, and it refuses while the number is
    // invalid.
    validate();
    if (!m_startButton->isEnabled())
        return;
    m_result.groupNumber = m_groupNumber;
    // The stored rate is the combo index, which points into kSamplingRates in the same order the
    // combo was filled.
    m_result.rateIndex = m_rateCombo->currentIndex();
    QDialog::accept();
}

}  // namespace slm

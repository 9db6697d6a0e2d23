#pragma once

#include "core/acoustics/acoustic_accumulator.h"
#include "core/samples/sample_table.h"

#include <QGroupBox>

#include <cstddef>
#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace slm {

class FileCommands;

// The "Acoustics" group: LAeq (LCeq for C weighting), L10, L50, L90, SEL and the time above
// the threshold, of every sample of the table shown and of the samples between cursors A and
// B, and the "Interval levels" button that opens the interval view of the table shown.
// Samples of mixed weighting read "mixed". GUI thread.
class AcousticsPanel : public QGroupBox {
    Q_OBJECT

public:
    // files: how the interval view exports; it outlives the panel.
    explicit AcousticsPanel(const FileCommands& files, QWidget* parent = nullptr);

    // Shows the figures of table and keeps a reference to it (it must outlive the panel or
    // the next call). A table that only grew since the last call costs its new samples; any
    // other table (or a cleared one) starts over and empties the range between the cursors.
    void showTable(const SampleTable& table);
    // The graph's cursor reports about the table shown: which -1 is cursor A at index (the
    // range figures go blank), -2 cursor B at index (the figures of the samples from A to B).
    void showCursor(int which, int index);
    // The level of the time-above figures, dB; none when nullopt.
    void setThreshold(std::optional<double> level);
    std::optional<double> threshold() const { return m_threshold; }

    // A read-out's text by its object name: "table" or "range" followed by "Leq", "L10",
    // "L50", "L90", "Sel" or "Above"; the headers "leqHeader" and "aboveHeader".
    QString text(const QString& name) const;
    QPushButton* intervalButton() const { return m_intervalButton; }

public slots:
    // Opens the "Interval levels" view of the table shown (modal).
    void showIntervalLevels();

private:
    struct Row {
        QLineEdit* leq = nullptr;
        QLineEdit* l10 = nullptr;
        QLineEdit* l50 = nullptr;
        QLineEdit* l90 = nullptr;
        QLineEdit* sel = nullptr;
        QLineEdit* above = nullptr;
    };

    void refreshTable();
    void refreshRange();
    void show(const Row& row, const std::optional<AcousticFigures>& figures);

    const FileCommands& m_files;
    SampleTable m_empty;
    const SampleTable* m_table = &m_empty;
    std::uint64_t m_generation = 0;
    std::size_t m_fed = 0;  // samples of the table in m_whole
    AcousticAccumulator m_whole;
    int m_cursorA = -1;
    std::optional<std::pair<std::size_t, std::size_t>> m_range;  // first and last index
    std::optional<double> m_threshold;

    Row m_tableRow;
    Row m_rangeRow;
    QLabel* m_leqHeader = nullptr;
    QLabel* m_aboveHeader = nullptr;
    QPushButton* m_intervalButton = nullptr;
};

}  // namespace slm

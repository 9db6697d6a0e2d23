/*
 * Keeps two rows of acoustic figures current. The whole-table row is fed incrementally into an
 * accumulator as the watched table grows. The A–B row is recomputed from its span of samples
 * whenever the cursors or the threshold change. showTable recognises a different or reset table by
 * its address, generation and size, and starts over then. showCursor turns cursor reports into an
 * index range, and setThreshold refreshes both rows. text() finds read-outs by their object names.
 */
#include "gui/acoustics/acoustics_panel.h"

#include "core/acoustics/acoustic_figures.h"
#include "core/acoustics/weighting_tracker.h"
#include "gui/acoustics/interval_levels_dialog.h"
#include "gui/run/readouts.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace slm {

namespace {

// Widths of the level read-outs and of the wider time-above read-out.
constexpr int kLevelWidth = 52;
constexpr int kAboveWidth = 120;

QString optionalLevel(const std::optional<double>& v)
{
    return v ? levelText(*v) : QString();
}

// "3.1 s (31.0 %)".
QString aboveText(const AcousticFigures& f)
{
    if (!f.timeAbove || !f.percentAbove)
        return {};
    // Blank unless both the time and the percentage exist, as when no threshold is set.
    return QString("%1 s (%2 %)").arg(fixedText(*f.timeAbove, 1), fixedText(*f.percentAbove, 1));
}

}  // namespace

AcousticsPanel::AcousticsPanel(const FileCommands& files, QWidget* parent) : QGroupBox("Acoustics", parent), m_files(files)
{
    setObjectName("acoustics");
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    m_leqHeader = new QLabel("LAeq", this);
    m_leqHeader->setObjectName("leqHeader");
    m_aboveHeader = new QLabel(this);
    m_aboveHeader->setObjectName("aboveHeader");
    QLabel* headers[] = {m_leqHeader, new QLabel("L10", this), new QLabel("L50", this), new QLabel("L90", this),
                         new QLabel("SEL", this), m_aboveHeader};
    for (int c = 0; c < 6; ++c)
        grid->addWidget(headers[c], 0, c + 1);

    const struct {
        Row* row;
        const char* prefix;
        const char* label;
    } rows[] = {{&m_tableRow, "table", "All samples"}, {&m_rangeRow, "range", "Between A and B"}};
    for (int r = 0; r < 2; ++r) {
        Row& row = *rows[r].row;
        const QString prefix = rows[r].prefix;
        QLineEdit** fields[] = {&row.leq, &row.l10, &row.l50, &row.l90, &row.sel, &row.above};
        const char* names[] = {"Leq", "L10", "L50", "L90", "Sel", "Above"};
        grid->addWidget(new QLabel(rows[r].label, this), r + 1, 0);
        for (int c = 0; c < 6; ++c) {
            *fields[c] = makeReadout(this, c == 5 ? kAboveWidth : kLevelWidth);
            (*fields[c])->setObjectName(prefix + names[c]);
            grid->addWidget(*fields[c], r + 1, c + 1);
        }
    }
    m_intervalButton = new QPushButton("Interval levels...", this);
    m_intervalButton->setObjectName("intervalLevels");
    connect(m_intervalButton, &QPushButton::clicked, this, &AcousticsPanel::showIntervalLevels);
    grid->setColumnMinimumWidth(7, 6);
    grid->addWidget(m_intervalButton, 1, 8);
    grid->setColumnStretch(9, 1);
    // Runs last because it refreshes both rows and sets the header to "Above (no threshold)". It
    // needs the header and the read-outs built first, and m_table still points at m_empty here.
    setThreshold(std::nullopt);
}

void AcousticsPanel::showTable(const SampleTable& table)
{
    // A different address, a new generation or a shorter table means the accumulated figures no
    // longer fit. In that case the accumulator and the cursor range start over; a table that only
    // grew skips this.
    if (&table != m_table || table.generation() != m_generation || table.size() < m_fed) {
        m_table = &table;
        m_generation = table.generation();
        m_fed = 0;
        m_whole.clear();
        m_whole.reserve(table.size());
        m_cursorA = -1;
        m_range.reset();
        refreshRange();
    }
    // Feeds only the samples added since the last call: with 100 fed and 130 now, indices 100..129
    // are added.
    for (; m_fed < table.size(); ++m_fed)
        m_whole.add(table[m_fed]);
    refreshTable();
}

void AcousticsPanel::showCursor(int which, int index)
{
    if (index < 0)
        return;
    // Cursor A starts a new range and blanks the range row until B arrives. A B report before any
    // A, or any other value of which, is ignored.
    if (which == -1) {
        m_cursorA = index;
        m_range.reset();
    } else if (which == -2 && m_cursorA >= 0) {
        // minmax orders the ends, so B may lie left of A: A = 40 and B = 10 give 10..40.
        m_range = std::minmax(static_cast<std::size_t>(m_cursorA), static_cast<std::size_t>(index));
    } else {
        return;
    }
    refreshRange();
}

void AcousticsPanel::setThreshold(std::optional<double> level)
{
    m_threshold = level;
    m_aboveHeader->setText(level ? QString("Above %1 dB").arg(levelText(*level)) : QString("Above (no threshold)"));
    refreshTable();
    refreshRange();
}

void AcousticsPanel::refreshTable()
{
    const AcousticFigures f = m_whole.figures(m_threshold);
    // A table of mixed weighting passes an empty unit to leqName for the header.
    m_leqHeader->setText(QString::fromStdString(leqName(f.unit == kMixedUnit ? std::string() : f.unit)));
    // A table with no samples blanks the whole row.
    show(m_tableRow, f.count > 0 ? std::optional(f) : std::nullopt);
}

void AcousticsPanel::refreshRange()
{
    // The range can point past the end after the table shrinks or changes; the row blanks instead
    // of reading those samples.
    if (!m_range || m_range->second >= m_table->size()) {
        show(m_rangeRow, std::nullopt);
        return;
    }
    // The span is inclusive: first 10 and last 40 give 31 samples.
    const auto samples = m_table->samples().subspan(m_range->first, m_range->second - m_range->first + 1);
    show(m_rangeRow, acousticFigures(samples, m_threshold));
}

void AcousticsPanel::show(const Row& row, const std::optional<AcousticFigures>& figures)
{
    if (!figures) {
        for (QLineEdit* e : {row.leq, row.l10, row.l50, row.l90, row.sel, row.above})
            e->clear();
        return;
    }
    const AcousticFigures& f = *figures;
    // Mixed weighting replaces only the Leq text with "mixed"; the other figures are shown as
    // computed.
    row.leq->setText(f.unit == kMixedUnit ? QString("mixed") : optionalLevel(f.leq));
    row.l10->setText(optionalLevel(f.percentiles.l10));
    row.l50->setText(optionalLevel(f.percentiles.l50));
    row.l90->setText(optionalLevel(f.percentiles.l90));
    row.sel->setText(optionalLevel(f.sel));
    row.above->setText(aboveText(f));
}

QString AcousticsPanel::text(const QString& name) const
{
    if (name == "leqHeader")
        return m_leqHeader->text();
    if (name == "aboveHeader")
        return m_aboveHeader->text();
    // Any other name is searched among the child line edits; an unknown name gives an empty
    // string.
    const auto* edit = findChild<QLineEdit*>(name);
    return edit ? edit->text() : QString();
}

void AcousticsPanel::showIntervalLevels()
{
    // Uses the table last shown, which is the empty m_empty before any showTable call.
    IntervalLevelsDialog dialog(*m_table, m_files, this);
    dialog.exec();
}

}  // namespace slm

/*
 * Builds the two read-out panels of a run. StatisticsReadouts is a grid of read-only fields that
 * the owner fills through setters or showAll and that the getters read back. CursorReadouts keeps
 * the index of cursor A between calls, so that a later cursor B report can compute the statistics
 * of the range from A to B over the same table. Every field gets an object name, and
 * CursorReadouts::text finds a field by that name. Both panels share the field factory, the "label
 * value @ time" row helper and the fixed-decimal formatting.
 */
#include "gui/run/readouts.h"

#include "core/samples/number_text.h"
#include "core/samples/sample_table.h"
#include "core/samples/sampling_rates.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace slm {

namespace {

const QColor kCursorAColor(110, 30, 200);
const QColor kCursorBColor(0, 255, 0);

// The colour goes into the palette's WindowText role, which a QLabel uses for its text. The bold
// font marks the two cursor labels apart from the plain ones.
QLabel* colouredLabel(const QString& text, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

// Returns the same pointer so that a field can be created and named in one expression.
// CursorReadouts::text looks fields up by these names.
QLineEdit* named(QLineEdit* edit, const char* name)
{
    edit->setObjectName(name);
    return edit;
}

// "<label> <value> @ <time>" from column col of row.
void addTimedRow(QGridLayout* grid, int row, int col, QWidget* label, QLineEdit* value, QLineEdit* time)
{
    grid->addWidget(label, row, col);
    grid->addWidget(value, row, col + 1);
    // The "@" label gets the value field's parent, so it belongs to the same widget as its row:
    // the group box in CursorReadouts, the panel itself in StatisticsReadouts.
    grid->addWidget(new QLabel("@", value->parentWidget()), row, col + 2);
    grid->addWidget(time, row, col + 3);
}

}  // namespace

// The field may grow to a quarter more than its minimum width, by integer division. For example,
// 56 gives 56 to 70 pixels and 150 gives 150 to 187. Click focus keeps tabbing off the read-outs
// while still letting the user click in to select text.
QLineEdit* makeReadout(QWidget* parent, int minimumWidth)
{
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->setMinimumWidth(minimumWidth);
    e->setMaximumWidth(minimumWidth + minimumWidth / 4);
    e->setFocusPolicy(Qt::ClickFocus);
    return e;
}

QString fixedText(double value, int decimals)
{
    return QString::fromStdString(formatFixed(value, decimals));
}

QString levelText(double value)
{
    return fixedText(value, 1);
}

StatisticsReadouts::StatisticsReadouts(QWidget* parent) : QWidget(parent)
{
    m_startTime = named(makeReadout(this, 150), "startTime");
    m_min = named(makeReadout(this, 56), "minimum");
    m_minTime = named(makeReadout(this, 150), "minimumTime");
    m_max = named(makeReadout(this, 56), "maximum");
    m_maxTime = named(makeReadout(this, 150), "maximumTime");
    m_count = named(makeReadout(this, 56), "count");
    m_average = named(makeReadout(this, 56), "average");
    m_rateCombo = new QComboBox(this);
    m_rateCombo->setObjectName("rate");
    for (const SamplingRate& r : kSamplingRates)
        m_rateCombo->addItem(r.comboText);
    // No rate is selected, so the combo shows empty until the owner picks an index.
    m_rateCombo->setCurrentIndex(-1);
    m_rateCombo->setMinimumWidth(64);
    // A dark field for the rate choice, as the meter's own display frames are.
    m_rateCombo->setStyleSheet("QComboBox { background-color: rgb(100, 100, 100); color: white; }");

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    // "Start Time" spans columns 0 to 2 and is right-aligned. This puts its value in column 3, the
    // same column where addTimedRow puts the MIN and MAX times (col + 3).
    grid->addWidget(new QLabel("Start Time", this), 0, 0, 1, 3, Qt::AlignRight);
    grid->addWidget(m_startTime, 0, 3);
    addTimedRow(grid, 1, 0, new QLabel("MIN", this), m_min, m_minTime);
    addTimedRow(grid, 2, 0, new QLabel("MAX", this), m_max, m_maxTime);
    // Column 4 stays empty as a gap of at least 12 pixels between the left block (columns 0 to 3)
    // and the right block (5 to 7). The stretch on column 8 takes the spare width, so the fields
    // keep their own widths.
    grid->setColumnMinimumWidth(4, 12);
    grid->addWidget(new QLabel("DataNo.", this), 0, 5);
    grid->addWidget(m_count, 0, 6);
    grid->addWidget(new QLabel("Sample Rate", this), 1, 5);
    grid->addWidget(m_rateCombo, 1, 6);
    grid->addWidget(new QLabel("Sec", this), 1, 7);
    grid->addWidget(new QLabel("Average", this), 2, 5);
    grid->addWidget(m_average, 2, 6);
    grid->addWidget(new QLabel("dB", this), 2, 7);
    grid->setColumnStretch(8, 1);
}

void StatisticsReadouts::setStartTime(const QString& text)
{
    m_startTime->setText(text);
}

void StatisticsReadouts::setMaximum(double value, const QString& time)
{
    m_max->setText(levelText(value));
    m_maxTime->setText(time);
}

void StatisticsReadouts::setMinimum(double value, const QString& time)
{
    m_min->setText(levelText(value));
    m_minTime->setText(time);
}

void StatisticsReadouts::setAverage(double value)
{
    m_average->setText(levelText(value));
}

void StatisticsReadouts::setCount(long count)
{
    // Any negative count blanks the field. For example, -1 gives "" and 0 gives "0".
    m_count->setText(count < 0 ? QString() : QString::number(count));
}

// Only the text fields are written. The rate combo keeps whatever the owner selected.
void StatisticsReadouts::showAll(const SampleStatistics& stats, long count)
{
    setStartTime(QString::fromStdString(stats.startTime));
    setMaximum(stats.maxValue, QString::fromStdString(stats.maxTime));
    setMinimum(stats.minValue, QString::fromStdString(stats.minTime));
    setAverage(stats.average);
    setCount(count);
}

// The rate combo is not part of the list, so its selection survives a clear.
void StatisticsReadouts::clear()
{
    for (QLineEdit* e : {m_startTime, m_min, m_minTime, m_max, m_maxTime, m_count, m_average})
        e->clear();
}

QString StatisticsReadouts::startTime() const { return m_startTime->text(); }
QString StatisticsReadouts::maximum() const { return m_max->text(); }
QString StatisticsReadouts::maximumTime() const { return m_maxTime->text(); }
QString StatisticsReadouts::minimum() const { return m_min->text(); }
QString StatisticsReadouts::minimumTime() const { return m_minTime->text(); }
QString StatisticsReadouts::average() const { return m_average->text(); }
QString StatisticsReadouts::count() const { return m_count->text(); }

// Every cursor field is a child of the group box rather than of this widget. The group can
// therefore be moved into the owner's layout with its fields still inside it.
CursorReadouts::CursorReadouts(QWidget* parent) : QWidget(parent)
{
    auto* cursor = new QGroupBox("Cursor", this);
    m_cursorGroup = cursor;
    m_aValue = named(makeReadout(cursor, 56), "cursorAValue");
    m_aTime = named(makeReadout(cursor, 150), "cursorATime");
    m_bValue = named(makeReadout(cursor, 56), "cursorBValue");
    m_bTime = named(makeReadout(cursor, 150), "cursorBTime");
    m_maxValue = named(makeReadout(cursor, 56), "maxBetween");
    m_maxTime = named(makeReadout(cursor, 150), "maxBetweenTime");
    m_minValue = named(makeReadout(cursor, 56), "minBetween");
    m_minTime = named(makeReadout(cursor, 150), "minBetweenTime");
    m_average = named(makeReadout(cursor, 56), "averageBetween");
    m_quantity = named(makeReadout(cursor, 56), "quantityBetween");

    // Row 0 holds two timed rows side by side: cursor A in columns 0 to 3 and cursor B in 4 to 7.
    // The average and quantity labels span columns 4 to 6 and are right-aligned, so their values
    // sit in column 7 under cursor B's time.
    auto* grid = new QGridLayout(cursor);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    addTimedRow(grid, 0, 0, colouredLabel("CursorA", kCursorAColor, cursor), m_aValue, m_aTime);
    addTimedRow(grid, 0, 4, colouredLabel("CursorB", kCursorBColor, cursor), m_bValue, m_bTime);
    addTimedRow(grid, 1, 0, new QLabel("Max.Between A and B", cursor), m_maxValue, m_maxTime);
    grid->addWidget(new QLabel("Average.Between A and B", cursor), 1, 4, 1, 3, Qt::AlignRight);
    grid->addWidget(m_average, 1, 7, Qt::AlignLeft);
    addTimedRow(grid, 2, 0, new QLabel("Min.Between A and B", cursor), m_minValue, m_minTime);
    grid->addWidget(new QLabel("Quantity.Between A and B", cursor), 2, 4, 1, 3, Qt::AlignRight);
    grid->addWidget(m_quantity, 2, 7, Qt::AlignLeft);
    grid->setColumnStretch(8, 1);

    auto* indication = new QGroupBox("Indication", this);
    m_indicationGroup = indication;
    m_hoverValue = new QLabel(indication);
    m_hoverValue->setObjectName("hoverValue");
    m_hoverTime = new QLabel(indication);
    m_hoverTime->setObjectName("hoverTime");
    m_hoverTime->setMinimumWidth(130);
    auto* ind = new QGridLayout(indication);
    ind->addWidget(new QLabel("Value:", indication), 0, 0);
    ind->addWidget(m_hoverValue, 0, 1);
    ind->addWidget(new QLabel("Time:", indication), 1, 0);
    ind->addWidget(m_hoverTime, 1, 1);

    // The owner places the two groups; this widget only holds them.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cursor);
    layout->addWidget(indication);
}

// An index outside the table is ignored, and every field keeps its text. Setting A records the
// index in m_cursorA, which later cursor B reports depend on.
void CursorReadouts::showCursor(int which, int index, const SampleTable& table)
{
    if (index < 0 || static_cast<std::size_t>(index) >= table.size())
        return;
    const Sample& s = table[static_cast<std::size_t>(index)];
    if (which == -1) {
        m_cursorA = index;
        m_aValue->setText(levelText(s.value));
        m_aTime->setText(QString::fromStdString(s.timeText));
        // These fields described a range that started at the old cursor A, so they are emptied
        // when A moves.
        for (QLineEdit* e : {m_bValue, m_bTime, m_maxValue, m_maxTime, m_minValue, m_minTime, m_average})
            e->clear();
        return;
    }
    // A cursor B report counts only once A is set and only at or after A. For example, with A at
    // 10, B at 7 is ignored and B at 10 or 25 is accepted. Any which other than -1 or -2 is
    // ignored too.
    if (which != -2 || m_cursorA < 0 || index < m_cursorA)
        return;
    m_bValue->setText(levelText(s.value));
    m_bTime->setText(QString::fromStdString(s.timeText));
    // The range runs from m_cursorA to B. The returned maxIndex and minIndex are used directly as
    // indices into the same table to fetch the times of the extremes.
    const RangeStatistics r = rangeStatistics(table, static_cast<std::size_t>(m_cursorA), static_cast<std::size_t>(index));
    m_maxValue->setText(levelText(r.maxValue));
    m_maxTime->setText(QString::fromStdString(table[r.maxIndex].timeText));
    m_minValue->setText(levelText(r.minValue));
    m_minTime->setText(QString::fromStdString(table[r.minIndex].timeText));
    m_average->setText(levelText(r.average));
    m_quantity->setText(QString::number(r.count));
}

// Out-of-range indices leave the previous hover text in place rather than blanking it.
void CursorReadouts::showHover(int index, const SampleTable& table)
{
    if (index < 0 || static_cast<std::size_t>(index) >= table.size())
        return;
    const Sample& s = table[static_cast<std::size_t>(index)];
    m_hoverValue->setText(levelText(s.value));
    m_hoverTime->setText(QString::fromStdString(s.timeText));
}

void CursorReadouts::clear()
{
    // Resetting m_cursorA means a cursor B report is ignored until a new cursor A has been set on
    // the new table.
    m_cursorA = -1;
    for (QLineEdit* e : {m_aValue, m_aTime, m_bValue, m_bTime, m_maxValue, m_maxTime, m_minValue, m_minTime, m_average, m_quantity})
        e->clear();
    m_hoverValue->clear();
    m_hoverTime->clear();
}

// This is a linear search over the ten line edits and then the two hover labels. An unknown name
// gives an empty string, which looks the same as an empty field.
QString CursorReadouts::text(const QString& name) const
{
    // The groups may have been moved into the owner's layout, so look at the fields directly.
    for (QLineEdit* e : {m_aValue, m_aTime, m_bValue, m_bTime, m_maxValue, m_maxTime, m_minValue, m_minTime, m_average, m_quantity})
        if (e->objectName() == name)
            return e->text();
    for (QLabel* l : {m_hoverValue, m_hoverTime})
        if (l->objectName() == name)
            return l->text();
    return {};
}

}  // namespace slm

#pragma once

#include "core/samples/sample_statistics.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;

namespace slm {

class SampleTable;

// Read-only text field of the read-out panels.
QLineEdit* makeReadout(QWidget* parent, int minimumWidth);

// printf("%.*f", decimals, value) in the "C" locale, rounded as printf rounds (63.25 with one
// decimal is "63.2"), whatever the user's locale. Every number shown with decimals uses it.
QString fixedText(double value, int decimals);

// "%.1f" of a level: fixedText(value, 1).
QString levelText(double value);

// The statistics of the shown run or group: "Start Time", "MIN" @ time, "MAX" @ time,
// "DataNo.", "Sample Rate" (a combo of the ten rates, unit "Sec") and "Average" (unit "dB").
// The fields are written by the owner and never read back. GUI thread.
class StatisticsReadouts : public QWidget {
    Q_OBJECT

public:
    explicit StatisticsReadouts(QWidget* parent = nullptr);

    QComboBox* rateCombo() const { return m_rateCombo; }

    void setStartTime(const QString& text);
    void setMaximum(double value, const QString& time);
    void setMinimum(double value, const QString& time);
    void setAverage(double value);
    // "%d", or blank with -1.
    void setCount(long count);
    // Every field from a statistics record and a sample count.
    void showAll(const SampleStatistics& stats, long count);
    // Every field blank (nothing shown yet).
    void clear();

    QString startTime() const;
    QString maximum() const;
    QString maximumTime() const;
    QString minimum() const;
    QString minimumTime() const;
    QString average() const;
    QString count() const;

private:
    QLineEdit* m_startTime;
    QLineEdit* m_min;
    QLineEdit* m_minTime;
    QLineEdit* m_max;
    QLineEdit* m_maxTime;
    QLineEdit* m_count;
    QLineEdit* m_average;
    QComboBox* m_rateCombo;
};

// The "Cursor" group (cursor A and B with their samples, and the maximum, minimum, average and
// quantity of the samples between them) and the "Indication" group (the sample under the
// pointer). Fed by the graph's cursor and hover reports about the table it shows. GUI thread.
class CursorReadouts : public QWidget {
    Q_OBJECT

public:
    explicit CursorReadouts(QWidget* parent = nullptr);

    // The group boxes, for the owner's layout.
    QWidget* cursorGroup() const { return m_cursorGroup; }
    QWidget* indicationGroup() const { return m_indicationGroup; }

    // which -1: cursor A at index (B and the range read-outs are emptied, the quantity keeps
    // its text); which -2: cursor B at index with the range statistics from cursor A to it.
    void showCursor(int which, int index, const SampleTable& table);
    // The sample under the pointer.
    void showHover(int index, const SampleTable& table);
    // Everything blank (a new table is shown).
    void clear();

    int cursorA() const { return m_cursorA; }
    // The text of a read-out by its object name: "cursorAValue", "cursorATime",
    // "cursorBValue", "cursorBTime", "maxBetween", "maxBetweenTime", "minBetween",
    // "minBetweenTime", "averageBetween", "quantityBetween", "hoverValue", "hoverTime".
    QString text(const QString& name) const;

private:
    QLineEdit* m_aValue;
    QLineEdit* m_aTime;
    QLineEdit* m_bValue;
    QLineEdit* m_bTime;
    QLineEdit* m_maxValue;
    QLineEdit* m_maxTime;
    QLineEdit* m_minValue;
    QLineEdit* m_minTime;
    QLineEdit* m_average;
    QLineEdit* m_quantity;
    QWidget* m_cursorGroup;
    QWidget* m_indicationGroup;
    QLabel* m_hoverValue;
    QLabel* m_hoverTime;
    int m_cursorA = -1;
};

}  // namespace slm

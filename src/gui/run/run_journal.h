#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QWidget;

namespace slm {

class JournalWriter;
class LeftJournal;
class SampleTable;
struct Sample;

// The recovery journal of the real-time run on the GUI thread: the samples go to a journal
// file as they are recorded and reach the disk within a second (a timer drives the writer);
// the flushes to disk run on the writer's own thread, so the GUI thread never waits for them.
// A problem with the file is reported once per run of failures, in a non-modal warning (so
// recording never waits for the user) and through problem().
class RunJournal : public QObject {
    Q_OBJECT

public:
    // folder: where the journals go; empty means $SLMETER_JOURNAL_DIR, or else the
    // application's data folder. dialogParent: the owner of the warning.
    RunJournal(const QString& folder, QWidget* dialogParent);
    ~RunJournal() override;

    const QString& folder() const { return m_folder; }
    bool isOpen() const;

    // A run starts: opens a journal (unless one is open) holding the samples already recorded.
    void begin(double sampleRate, const SampleTable& recorded);
    void append(const Sample& sample);
    // The run stopped; the journal stays, and a flush of what it holds is asked for now.
    void flush();
    // The data were saved or deliberately discarded: the journal file goes.
    void end();
    // Takes over a journal left behind whose run was restored.
    void adopt(LeftJournal&& left);

signals:
    void problem(const QString& text);

private:
    void poll();
    void report();

    std::unique_ptr<JournalWriter> m_writer;
    QString m_folder;
    QWidget* m_dialogParent;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

}  // namespace slm

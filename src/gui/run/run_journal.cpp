/*
 * Drives a JournalWriter from the GUI thread. Every writer call is stamped with m_clock's elapsed
 * milliseconds. After each call, poll lets the writer do its due work, reports any error it
 * collected and re-arms a single-shot timer for the writer's next due time, or stops the timer
 * when nothing is due. report takes the writer's error text and, when there is one, emits problem
 * and shows a non-modal warning box.
 */
#include "gui/run/run_journal.h"

#include "core/common/local_time.h"
#include "core/samples/sample_table.h"
#include "io/journal_recovery.h"
#include "io/journal_writer.h"

#include <QDateTime>
#include <QMessageBox>
#include <QStandardPaths>

#include <algorithm>

namespace slm {

RunJournal::RunJournal(const QString& folder, QWidget* dialogParent)
    : m_writer(std::make_unique<JournalWriter>()), m_folder(folder), m_dialogParent(dialogParent)
{
    // An empty folder means the journal folder is derived from the application's data location
    // through journalFolder.
    if (m_folder.isEmpty()) {
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        m_folder = QString::fromStdString(journalFolder(appData.toStdString()));
    }
    // The clock starts before any writer call, so every time passed to the writer shares one
    // origin.
    m_clock.start();
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RunJournal::poll);
}

RunJournal::~RunJournal() = default;

bool RunJournal::isOpen() const
{
    return m_writer->isOpen();
}

void RunJournal::begin(double sampleRate, const SampleTable& recorded)
{
    // If a journal is already open, begin only polls. The already-recorded samples are not
    // appended a second time.
    if (!m_writer->isOpen()) {
        const WallSeconds now = QDateTime::currentSecsSinceEpoch();
        const JournalHeader header{formatSampleTime(toLocalTime(now)), sampleRate};
        m_writer->begin(m_folder.toStdString(), header, now, m_clock.elapsed());
        for (const Sample& s : recorded)
            m_writer->append(s, m_clock.elapsed());
    }
    poll();
}

void RunJournal::append(const Sample& sample)
{
    m_writer->append(sample, m_clock.elapsed());
    poll();
}

void RunJournal::flush()
{
    m_writer->flush(m_clock.elapsed());
    poll();
}

void RunJournal::end()
{
    m_writer->end();
    // The timer is stopped without polling again, so nothing further is scheduled after end.
    m_timer.stop();
    report();
}

void RunJournal::adopt(LeftJournal&& left)
{
    m_writer->adopt(std::move(left), m_clock.elapsed());
    report();
}

void RunJournal::poll()
{
    const SteadyMs now = m_clock.elapsed();
    m_writer->poll(now);
    report();
    if (const std::optional<SteadyMs> due = m_writer->nextDue())
        m_timer.start(static_cast<int>(std::max<SteadyMs>(0, *due - now)));
    else
        m_timer.stop();
}

void RunJournal::report()
{
    const std::string error = m_writer->takeError();
    if (error.empty())
        return;
    const QString text = QString::fromStdString(error);
    emit problem("Recovery journal: " + text);
    auto* box = new QMessageBox(QMessageBox::Warning, "Warning",
                                QString("The recovery journal cannot be written:\n%1\n\nRecording goes on; the samples "
                                        "are kept in memory and go to the journal as soon as it can be written. Save the "
                                        "data to another disk if the problem stays.")
                                    .arg(text),
                                QMessageBox::Ok, m_dialogParent);
    box->setObjectName("journalWarning");
    // The box deletes itself when closed and does not block, so each failure that is reported
    // leaves recording running.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

}  // namespace slm

#pragma once

#include <QDialog>

class QTextBrowser;

namespace slm {

// The user guide in a window of the program's own, for when the desktop has no browser to open
// it in. Shows the guide at `path`; with an empty path, says that the guide is missing and
// where it was looked for. GUI thread.
class UserGuideViewer : public QDialog {
    Q_OBJECT

public:
    UserGuideViewer(const QString& path, const QStringList& lookedIn, QWidget* parent = nullptr);

    QTextBrowser* browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};

}  // namespace slm

#pragma once

#include <QDialog>

class QProgressBar;

namespace slm {

// "Accepting Data now! Waiting.......": shown modally while the logger memory downloads.
// It does not drive the download; the owner moves the bar and closes it when the download
// ends. Escape (or Cancel) ends it early with reject().
class DownloadProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit DownloadProgressDialog(QWidget* parent = nullptr);

    // Range 0..expected bytes, position received (bytes after the download header).
    void setProgress(int received, int expected);
    int value() const;
    int maximum() const;

private:
    QProgressBar* m_bar;
};

}  // namespace slm

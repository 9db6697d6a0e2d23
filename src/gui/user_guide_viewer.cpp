/*
 * Builds the help dialog: a text browser shows either the guide file or, when the path is empty, a
 * list of the places that were searched, with a Close button below it.
 */
#include "gui/user_guide_viewer.h"

#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace slm {

UserGuideViewer::UserGuideViewer(const QString& path, const QStringList& lookedIn, QWidget* parent) : QDialog(parent)
{
    setObjectName("userGuideViewer");
    setWindowTitle("Sound Level Meter Help");
    // Closing the dialog deletes it, so a caller can show it without keeping or deleting it.
    setAttribute(Qt::WA_DeleteOnClose);
    m_browser = new QTextBrowser(this);
    m_browser->setOpenExternalLinks(true);
    if (path.isEmpty()) {
        QString text = "<p>The user guide (user-guide.html) was not found. It was looked for in:</p><ul>";
        // Each place is HTML-escaped, so a folder name containing < or & shows as text and is not
        // read as markup.
        for (const QString& place : lookedIn)
            text += "<li>" + place.toHtmlEscaped() + "</li>";
        m_browser->setHtml(text + "</ul>");
    } else {
        m_browser->setSource(QUrl::fromLocalFile(path));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_browser);
    layout->addWidget(buttons);
    resize(760, 600);
}

}  // namespace slm

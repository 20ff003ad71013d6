#pragma once
// The desktop side of the application utilities: folder picker, browser, documents.
#include <QString>
#include <QStringList>

class QMimeData;

namespace kav {

// Asks for a folder; false (and an empty `chosen`) when the user cancels.
bool BrowseForFolder(const QString& title, const QString& initialFolder, QString& chosen, int x = 0, int y = 0);
// Opens the address in the desktop's web browser.
void OpenInBrowser(const QString& address);
// Opens `page` of `folder` in the desktop's browser through the editor's local
// web server, so that the page may read the data file beside it.
void OpenPageInBrowser(const QString& folder, const QString& page);
// The local files of a drop, in drop order.
QStringList DroppedLocalFiles(const QMimeData* data);
// Opens the file with the program the desktop associates with it.
void OpenDocument(const QString& path);

}  // namespace kav

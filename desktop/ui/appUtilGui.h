#pragma once
// The desktop side of the application utilities: folder picker, browser, documents.
#include <QString>
#include <QStringList>

class QMimeData;
class QUrl;

namespace kav {

// Asks for a folder; false (and an empty `chosen`) when the user cancels.
bool BrowseForFolder(const QString& title, const QString& initialFolder, QString& chosen, int x = 0, int y = 0);
// Opens the address in the desktop's web browser.
void OpenInBrowser(const QString& address);
// Opens the address with the desktop's program for it; a desktop without a
// browser or file manager is told so, with the address named.
void OpenOrSay(const QUrl& url);
// The file dialogs' filter for photos: every format the imaging layer reads,
// in lower and upper case (file names on Linux are matched exactly).
QString PhotoFileFilter();
// The local files of a drop, in drop order.
QStringList DroppedLocalFiles(const QMimeData* data);
// Opens the file with the program the desktop associates with it.
void OpenDocument(const QString& path);

}  // namespace kav

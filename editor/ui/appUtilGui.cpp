#include "editor/ui/appUtilGui.h"

#include <QApplication>
#include <QUrl>

#include "editor/ui/UserInteraction.h"

namespace kav {

bool BrowseForFolder(const QString& title, const QString& initialFolder, QString& chosen, int x, int y) {
  chosen = UserInteraction().BrowseForFolder(QApplication::activeWindow(), title, initialFolder, x, y);
  return !chosen.isEmpty();
}

void OpenInBrowser(const QString& address) {
  const QUrl url = address.startsWith('/') ? QUrl::fromLocalFile(address) : QUrl::fromUserInput(address);
  UserInteraction().OpenUrl(url);
}

void OpenDocument(const QString& path) { UserInteraction().OpenUrl(QUrl::fromLocalFile(path)); }

}  // namespace kav

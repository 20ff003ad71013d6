// The design dialog's page preview, a browser engine in a module of its own:
// the editor loads it only when the dialog first shows a page, so an editor
// that never opens the dialog never maps the engine's libraries.
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "editor/export/ui/browser/PagePreview.h"

extern "C" Q_DECL_EXPORT QWidget* KavCreatePagePreview(QWidget* parent) {
  auto* view = new QWebEngineView(parent);
  // Preview pages read their sample data file beside them on disk.
  view->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  view->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  // The pane shows the whole page the way a smaller window would.
  view->setZoomFactor(0.7);
  return view;
}

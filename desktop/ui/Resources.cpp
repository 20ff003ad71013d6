#include "desktop/ui/Resources.h"

#include <QtCore/qglobal.h>

// A resource file inside a static library is only registered when asked for.
static void InitKavelinResources() { Q_INIT_RESOURCE(kavelin); }

namespace kav {
void EnsureResources() {
  static const bool once = (InitKavelinResources(), true);
  (void)once;
}
}  // namespace kav

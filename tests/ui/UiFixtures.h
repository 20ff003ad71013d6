#pragma once
#include <QStringList>
#include <QTemporaryDir>

#include "editor/ufrmMain.h"

namespace kav::test {

TMainOptions QuietOptions(QStringList args = {});
// Writes a photo-like PNG (a coloured frame around a grey field) of the given size.
QString MakePhoto(const QString& folder, const QString& name, int width, int height);
// Imports the files through the real worker and waits for it to finish.
bool ImportAndWait(TfrmMain& window, const QStringList& files);
QStringList ItemNames(TfrmMain& window);

}  // namespace kav::test

#pragma once
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "editor/ufrmMain.h"

namespace kav::test {

TMainOptions QuietOptions(QStringList args = {});
// Points the per-user folder at a fresh folder for this test program, with the
// first-run marker already there, so no test greets or touches the real user.
void IsolateUserFolder();
// Writes a photo-like PNG (a coloured frame around a grey field) of the given size.
QString MakePhoto(const QString& folder, const QString& name, int width, int height);
// Imports the files through the real worker and waits for it to finish.
bool ImportAndWait(TfrmMain& window, const QStringList& files);
QStringList ItemNames(TfrmMain& window);
// A shown, active window holding 600 × 400 photos made in `folder`, named as given.
std::unique_ptr<TfrmMain> ShownWindowWithPhotos(const QString& folder, const QStringList& names);

}  // namespace kav::test

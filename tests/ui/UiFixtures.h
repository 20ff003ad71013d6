#pragma once
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "editor/project/ui/ProjectCommands.h"
#include "editor/items/ui/ItemCommands.h"
#include "editor/ui/FormManagement.h"
#include "editor/ui/ufrmMain.h"
#include "editor/workarea/WorkAreaModel.h"
#include "editor/workarea/ui/BandManagement.h"
#include "editor/workarea/ui/GuideManagement.h"

namespace kav::test {

TMainOptions QuietOptions(QStringList args = {});
// Points the per-user folder at a fresh folder for this test program, with the
// first-run marker already there, so no test greets or touches the real user.
// False when that folder cannot be made.
[[nodiscard]] bool IsolateUserFolder();
// Writes a photo-like PNG (a coloured frame around a grey field) of the given size.
QString MakePhoto(const QString& folder, const QString& name, int width, int height);
// Imports the files through the real worker and waits for it to finish.
bool ImportAndWait(TfrmMain& window, const QStringList& files);
QStringList ItemNames(TfrmMain& window);
// Adds an item whose small file exists in `folder`, without decoding anything.
void AddBareItem(TfrmMain& window, const QString& folder, const QString& name);
// A shown, active window holding 600 × 400 photos made in `folder`, named as
// given; nothing (with the reason recorded as a failure) when that cannot be made.
std::unique_ptr<TfrmMain> ShownWindowWithPhotos(const QString& folder, const QStringList& names,
                                                const TMainOptions& options = QuietOptions());

}  // namespace kav::test

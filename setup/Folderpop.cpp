// Folderpop: opens the sample projects' folder beside it.
#include <QGuiApplication>

#include "common/appUtil.h"
#include "setup/ui/SetupHelpers.h"

int main(int argc, char** argv) {
  if (kav::AnswerVersion(argc, argv, "folderpop")) return 0;
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Folderpop"));
  kav::OpenSamplesFolder(kav::GetExeDir());
  return 0;
}

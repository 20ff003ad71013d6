// Folderpop: opens the sample projects' folder beside it.
#include <QGuiApplication>
#include <cstdio>
#include <filesystem>

#include "common/appUtil.h"
#include "setup/ui/SetupHelpers.h"

int main(int argc, char** argv) {
  if (kav::AnswerVersion(argc, argv, "folderpop")) return 0;
  const std::filesystem::path samples = kav::GetExeDir() / "samples";
  std::error_code ec;
  if (!std::filesystem::is_directory(samples, ec)) return 0;  // nothing to open, nothing to show
  if (!kav::HasDisplay()) {
    std::printf("%s\n", samples.string().c_str());  // no desktop to open it on: where it is
    return 0;
  }
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Folderpop"));
  kav::OpenSamplesFolder(kav::GetExeDir());
  return 0;
}

// Regwell: registers the project file type for this user and resets the
// editor's start state. Run once after installing.
#include <QApplication>

#include "common/appUtil.h"
#include "setup/ui/SetupHelpers.h"

int main(int argc, char** argv) {
  if (kav::AnswerVersion(argc, argv, "regwell")) return 0;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const kav::TRegwellPlaces places = kav::RegwellPlacesFromEnvironment(kav::GetExeDir());
  std::string error;
  const kav::TRegwellOutcome outcome = kav::RunRegwell(args, places, error);
  // Nothing to show: no display is needed (an installer may run this headless).
  if (outcome == kav::TRegwellOutcome::EditorMissing) return 0;
  if (!kav::HasDisplay()) return kav::FinishRegwellInText(outcome, error);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Regwell"));
  return kav::FinishRegwell(outcome, places, error);
}

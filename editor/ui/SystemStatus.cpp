#include "editor/ui/SystemStatus.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "common/appUtil.h"
#include "editor/export/ui/ufrmTemplate.h"

namespace kav {

TSystemStatus::TSystemStatus() : path_(GetSettingsPath()) {}

TWindowBounds TSystemStatus::BoundsOf(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  return {frame.x(), frame.y(), frame.x() + frame.width(), frame.y() + frame.height()};
}

void TSystemStatus::Restore(QWidget& window, const TWindowBounds& stored) {
  const QRect frame = window.frameGeometry();
  const TScreenRect now{frame.x(), frame.y(), frame.width(), frame.height()};
  std::vector<TScreenRect> screens;
  for (const QScreen* s : QGuiApplication::screens()) {
    const QRect a = s->availableGeometry();
    screens.push_back({a.x(), a.y(), a.width(), a.height()});
  }
  const TScreenRect r = KeepOnScreens(ApplyBounds(now, stored), screens);
  // The frame's own width and height are outside the client area.
  const QSize extra = frame.size() - window.geometry().size();
  window.move(r.left, r.top);
  window.resize(r.width - extra.width(), r.height - extra.height());
}

void TSystemStatus::LoadSettings() {
  if (!main_) return;
  TIniFile ini;
  std::string error;
  if (!ini.LoadFromFile(path_, error)) return;  // no file yet: the designed defaults
  const TSettings s = ReadSettings(ini);
  Restore(*main_, s.main);
  std::error_code ec;
  const std::filesystem::path templ =
      template_ ? std::filesystem::path(template_->TemplateDir().toStdString()) : GetTemplateDir();
  if (!std::filesystem::is_directory(templ, ec)) return;
  choices_ = s.choices;
  if (!template_) return;
  Restore(*template_, s.templ);
  template_->ApplyChoices(choices_);
}

bool TSystemStatus::SaveSettings(std::string& error) {
  if (!main_) return true;
  TIniFile ini;
  std::string ignored;
  ini.LoadFromFile(path_, ignored);  // other sections stay; a missing file starts empty
  const bool normal = !(main_->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
  const TWindowBounds main = BoundsOf(*main_);
  std::optional<TWindowBounds> templ;
  if (template_) {
    templ = BoundsOf(*template_);
    choices_ = template_->Choices();
  }
  WriteSettings(ini, normal ? &main : nullptr, templ ? &*templ : nullptr, choices_);
  return ini.SaveToFile(path_, error);
}

}  // namespace kav

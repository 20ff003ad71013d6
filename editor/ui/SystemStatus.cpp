#include "editor/ui/SystemStatus.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QWidget>

#include "common/appUtil.h"
#include "editor/export/ui/ufrmTemplate.h"

namespace kav {

TSystemStatus::TSystemStatus() : path_(GetSettingsPath()) {}

namespace {

bool Complete(const TWindowBounds& b) { return b.left != -1 && b.top != -1 && b.right != -1 && b.bottom != -1; }

// A frame placed before the window manager framed the window: the toolkit put
// the window's area where the frame should be. Once the window is first
// exposed its frame is known (the manager frames a window before mapping it),
// and the area moves so that the frame lands exactly where it was asked.
class TFramePlacer : public QObject {
 public:
  TFramePlacer(QWidget& window, const QRect& frame) : QObject(&window), window_(window), frame_(frame) {
    window.windowHandle()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && window_.windowHandle() && window_.windowHandle()->isExposed()) {
      const QMargins m = window_.windowHandle()->frameMargins();
      if (!m.isNull() && !(window_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        window_.setGeometry(frame_.marginsRemoved(m));
      watched->removeEventFilter(this);
      deleteLater();
    }
    return false;
  }

 private:
  QWidget& window_;
  QRect frame_;
};

}  // namespace

// The frame as the user sees it, and the frame's own size around the window's
// area: before the window is on screen the frame is not known, and a restore
// that guessed it would move and grow the window a little at every start.
TWindowBounds TSystemStatus::BoundsOf(const QWidget& window) {
  // A maximised (or minimised) window keeps the bounds it will return to.
  const bool maximised = window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
  const bool aside = maximised || (window.windowState() & Qt::WindowMinimized);
  const QRect area = aside && window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
  // A frame the toolkit has not learnt yet (or never will) is taken as none.
  QMargins margins;
  if (window.frameGeometry().contains(window.geometry()))
    margins = QMargins(window.geometry().left() - window.frameGeometry().left(),
                       window.geometry().top() - window.frameGeometry().top(),
                       window.frameGeometry().right() - window.geometry().right(),
                       window.frameGeometry().bottom() - window.geometry().bottom());
  if (aside && window.windowHandle() && !window.windowHandle()->frameMargins().isNull())
    margins = window.windowHandle()->frameMargins();  // a maximised frame may have lost its borders
  const QRect frame = area.marginsAdded(margins);
  return {frame.x(),
          frame.y(),
          frame.x() + frame.width(),
          frame.y() + frame.height(),
          area.x() - frame.x(),
          area.y() - frame.y(),
          frame.width() - area.width(),
          frame.height() - area.height(),
          window.saveGeometry().toBase64().toStdString(),
          maximised};
}

void TSystemStatus::Restore(QWidget& window, const TWindowBounds& stored) {
  // The toolkit's own record knows how this desktop's window manager places a
  // frame; the plain bounds are for files written without it.
  if (!stored.toolkitState.empty() &&
      window.restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(stored.toolkitState)))) {
    if (stored.maximised) window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return;
  }
  const QRect frame = window.frameGeometry();
  const TScreenRect now{frame.x(), frame.y(), frame.width(), frame.height()};
  std::vector<TScreenRect> screens;
  for (const QScreen* s : QGuiApplication::screens()) {
    const QRect a = s->availableGeometry();
    screens.push_back({a.x(), a.y(), a.width(), a.height()});
  }
  const TScreenRect r = KeepOnScreens(ApplyBounds(now, stored), screens);
  // The frame as it was when stored; as it is now when that is not known.
  const QRect area = window.geometry();
  const QPoint inset = stored.KnowsFrame() ? QPoint(stored.areaLeft, stored.areaTop) : area.topLeft() - frame.topLeft();
  const QSize extra = stored.KnowsFrame() ? QSize(stored.frameWidth, stored.frameHeight) : frame.size() - area.size();
  // The toolkit places the window's area; the frame lands around it.
  window.setGeometry(r.left + inset.x(), r.top + inset.y(), r.width - extra.width(), r.height - extra.height());
  if (!stored.KnowsFrame() && window.windowHandle()) new TFramePlacer(window, QRect(r.left, r.top, r.width, r.height));
  if (stored.maximised) window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void TSystemStatus::Centre(QWidget& window) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  // The designed size, or what fits with room for the frame.
  const QSize size = window.size().boundedTo(available.size() * 9 / 10);
  window.resize(size);
  window.move(available.center() - QPoint(size.width() / 2, size.height() / 2));
}

void TSystemStatus::LoadSettings() {
  if (!main_) return;
  TIniFile ini;
  std::string error;
  if (!ini.LoadFromFile(path_, error)) {  // no file yet: the designed size in the screen's middle
    Centre(*main_);
    return;
  }
  const TSettings s = ReadSettings(ini);
  if (Complete(s.main))
    Restore(*main_, s.main);
  else
    Centre(*main_);
  std::error_code ec;
  const std::filesystem::path templ =
      template_ ? std::filesystem::path(template_->TemplateDir().toStdString()) : GetTemplateDir();
  if (!std::filesystem::is_directory(templ, ec)) return;
  choices_ = s.choices;
  if (!template_) return;
  // A dialog never shown has no place of its own: it opens over the main window.
  if (Complete(s.templ)) {
    Restore(*template_, s.templ);
    template_->SetPlaced();
  }
  template_->ApplyChoices(choices_);
}

bool TSystemStatus::SaveSettings(std::string& error) {
  if (!main_) return true;
  TIniFile ini;
  std::string ignored;
  ini.LoadFromFile(path_, ignored);  // other sections stay; a missing file starts empty
  const TWindowBounds main = BoundsOf(*main_);
  std::optional<TWindowBounds> templ;
  if (template_) {
    if (template_->WasShown()) templ = BoundsOf(*template_);
    choices_ = template_->Choices();
  }
  WriteSettings(ini, &main, templ ? &*templ : nullptr, choices_);
  return ini.SaveToFile(path_, error);
}

}  // namespace kav

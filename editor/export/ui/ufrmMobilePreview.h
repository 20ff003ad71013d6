#pragma once
// A phone movie as a phone shows it: a drawn handset around the movie's stage,
// in the movie's colour, with its pictures turning where the movie places them
// and at its pace, all from our own reading of the file.
#include <QDialog>
#include <QImage>
#include <QTimer>
#include <map>

#include "swf/MovieView.h"

namespace kav {

class TfrmMobilePreview : public QDialog {
  Q_OBJECT
 public:
  static constexpr int Scale = 3;  // in halves: the 240-pixel stage at 1.5 times, as large as a hand holds it

  explicit TfrmMobilePreview(QWidget* owner);
  // Reads the file; false with the reason when it is no movie this can show.
  bool Load(const QString& path, QString& error);
  const TMovieView& View() const { return view_; }
  int Shown() const { return frame_; }
  // The next frame, as the timer shows them.
  void Step();
  // Where the stage lies in the window.
  QRect ScreenRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  TMovieView view_;
  std::map<uint16_t, QImage> pictures_;
  QTimer timer_;
  int frame_ = 0;
};

}  // namespace kav

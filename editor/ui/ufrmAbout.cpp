/*
 * Shows a frameless box with a picture, a version text and a product link, and closes on a click
 * outside the link. The picture label covers the whole box, so clicks arrive through eventFilter
 * rather than at the dialog itself.
 */
#include "editor/ui/ufrmAbout.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

#include "desktop/ui/Resources.h"
#include "desktop/ui/appUtilGui.h"
#include "editor/ui/AppLinks.h"

namespace kav {

TfrmAbout::TfrmAbout(QWidget* owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
  setObjectName("frmAbout");
  EnsureResources();
  setWindowTitle(QStringLiteral("Kavelin "));
  setFixedSize(442, 266);

  // Takes the size fixed just above. A new pixmap has undefined content, hence the white fill
  // under the drawing.
  QPixmap picture(size());
  picture.fill(Qt::white);
  QPainter painter(&picture);
  QSvgRenderer(QStringLiteral(":/about.svg")).render(&painter);
  // The painter must let go of the pixmap before the label takes it.
  painter.end();
  imgAbout = new QLabel(this);
  imgAbout->setObjectName("imgAbout");
  imgAbout->setPixmap(picture);
  imgAbout->setGeometry(rect());
  imgAbout->installEventFilter(this);

  lblVersion = new QLabel(QStringLiteral("1.2.0.0 Release for Vista/XP/2000"), this);
  lblVersion->setObjectName("lblVersion");
  lblVersion->adjustSize();
  lblVersion->move(10, height() - lblVersion->height() - 8);

  urlLabel = new QLabel(QStringLiteral("by ") + AppLinks().productPage, this);
  urlLabel->setObjectName("urlLabel");
  urlLabel->setCursor(Qt::PointingHandCursor);
  urlLabel->setStyleSheet(QStringLiteral("color: #1a4f9c; text-decoration: underline;"));
  urlLabel->adjustSize();
  urlLabel->installEventFilter(this);
}

void TfrmAbout::showEvent(QShowEvent* e) {
  // The address label keeps its right edge 5 pixels inside the box.
  urlLabel->adjustSize();
  // A label 120 pixels wide lands at x = 442 - 5 - 120 = 317.
  urlLabel->move(width() - 5 - urlLabel->width(), height() - urlLabel->height() - 8);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  QDialog::showEvent(e);
}

void TfrmAbout::urlLabelClick() { OpenInBrowser(AppLinks().productPage); }

// Reached by clicks on lblVersion, which has no filter and passes the press on to its parent.
void TfrmAbout::mousePressEvent(QMouseEvent* e) {
  FormClick();
  e->accept();
}

// A press on the link opens the page and leaves the box open; a press on the picture closes it.
// Returning true keeps the press from the label, and so from reaching mousePressEvent as a second
// click.
bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    if (watched == urlLabel)
      urlLabelClick();
    else
      FormClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace kav

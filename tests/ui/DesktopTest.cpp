// Window placement, focus and keys on a real X display with a window manager
// (run by tests/desktop/with-window-manager.sh): frames, activation and focus
// behave there as on a user's desktop, unlike offscreen.
#include <QApplication>
#include <QClipboard>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "Waits.h"
#include "ScriptedInteraction.h"
#include "UiFixtures.h"
#include "common/appUtil.h"
#include "desktop/ui/ExecProgress.h"
#include "desktop/ui/UserInteraction.h"
#include "desktop/ui/ufrmProgressDialog.h"
#include "editor/export/ui/ExportCommands.h"
#include "editor/export/ui/ufrmSwfExportDialog.h"
#include "editor/export/ui/ufrmTemplate.h"
#include "editor/items/ui/uflmLayerItem.h"
#include "editor/items/ui/uflmLayerList.h"
#include "editor/ui/SystemStatus.h"
#include "editor/workarea/ui/WorkAreaController.h"
#include "editor/workarea/ui/WorkAreaWidgets.h"

using namespace kav;
using namespace kav::test;

namespace {

// Once the window is on screen and the manager has stopped moving it. The
// window's own area is compared, not the frame: the toolkit learns the frame's
// size from the manager a little later, sometimes not at all; the area is where
// the X server has the window (and with one manager, the frame sits around it
// the same way every time).
bool WaitUntilPlaced(QWidget& w) {
  if (!QTest::qWaitForWindowExposed(&w, kav::test::kEventCapMs)) return false;
  QRect last;
  int same = 0;
  return QTest::qWaitFor(
      [&] {
        const QRect area = w.geometry();
        same = area == last ? same + 1 : 0;
        last = area;
        return same >= 5;
      },
      kav::test::kEventCapMs);
}

}  // namespace

class DesktopTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(IsolateUserFolder());
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
  }

  // The place saved is the place restored, start after start.
  void theMainWindowStaysWhereItWas() {
    TScriptedUser user;
    QFile::remove(QString::fromStdString(GetSettingsPath().string()));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QRect first;
    for (int start = 0; start < 4; ++start) {
      TfrmMain w(QuietOptions());
      w.show();
      QVERIFY(WaitUntilPlaced(w));
      const QRect area = w.geometry();
      if (start == 0) {
        // A first start: the whole window on the screen, about its middle.
        QVERIFY(screen.contains(area));
        QVERIFY(std::abs(area.center().x() - screen.center().x()) < 40);
        QVERIFY(std::abs(area.center().y() - screen.center().y()) < 40);
        first = area;
      } else {
        QCOMPARE(area, first);
      }
      QVERIFY(w.close());  // a close stores the window\'s settings
    }
  }

  // A settings file of the documented keys alone (as from another machine)
  // puts the frame exactly there; a window quit maximised comes back
  // maximised, and un-maximises to the bounds it had.
  void maximisedAndDocumentedPlacesComeBack() {
    TScriptedUser user;
    const QString settings = QString::fromStdString(GetSettingsPath().string());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect wanted(screen.left() + 50, screen.top() + 40, 700, 560);
    QFile::remove(settings);
    {
      QFile f(settings);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QStringLiteral("[main]\r\nLeft=%1\r\nTop=%2\r\nRight=%3\r\nBottom=%4\r\n")
                  .arg(wanted.left()).arg(wanted.top()).arg(wanted.left() + wanted.width())
                  .arg(wanted.top() + wanted.height()).toUtf8());
    }
    auto frameOf = [](const QWidget& w) { return w.geometry().marginsAdded(w.windowHandle()->frameMargins()); };
    QRect normal;
    {
      TfrmMain w(QuietOptions());
      w.show();
      QVERIFY(WaitUntilPlaced(w));
      KAV_TRY_COMPARE(frameOf(w), wanted);
      normal = w.geometry();
      w.showMaximized();
      KAV_TRY_VERIFY(w.isMaximized() && w.geometry().width() > normal.width());
      QVERIFY(w.close());  // a close stores the window\'s settings
    }
    TfrmMain again(QuietOptions());
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again, kav::test::kEventCapMs));
    KAV_TRY_VERIFY(again.isMaximized() && again.geometry().width() > normal.width());
    again.showNormal();
    KAV_TRY_COMPARE(again.geometry(), normal);
  }

  // The template dialog: never shown, it opens over the main window; its
  // preview grows with it.
  void theDesignDialogOpensOverTheMainWindow() {
    TScriptedUser user;
    TMainOptions options = QuietOptions();
    TfrmMain w(options);
    w.show();
    QVERIFY(WaitUntilPlaced(w));
    QVERIFY(w.close());  // a close stores the window\'s settings  // a settings file exists: the old fault's condition
    TfrmMain again(options);
    again.show();
    QVERIFY(WaitUntilPlaced(again));
    TfrmTemplate& d = DialogOf<TfrmTemplate>(again);
    d.show();
    QVERIFY(WaitUntilPlaced(d));
    QVERIFY(std::abs(d.geometry().center().x() - again.geometry().center().x()) < 40);
    QVERIFY(std::abs(d.geometry().center().y() - again.geometry().center().y()) < 40);
    const QSize before = d.wBrows->size();
    d.resize(d.width() + 200, d.height() + 120);
    KAV_TRY_VERIFY(d.wBrows->width() >= before.width() + 150 && d.wBrows->height() >= before.height() + 80);
    d.reject();
  }

  // The arrows and F work on the active photo whichever control was clicked
  // last (a list row, a tool button); a text field keeps them. A locked photo
  // says why it does not move, for a drag and for an arrow.
  void keysReachThePhotoFromAnyControlButATextField() {
    TScriptedUser user;
    QTemporaryDir dir;
    auto w = ShownWindowWithPhotos(dir.path(), {"a.png", "b.png"});
    QVERIFY(w);
    QVERIFY(WaitUntilPlaced(*w));
    TLayerItemObject* a = w->Project().Layers().ActiveItem();
    QVERIFY(a);
    QTest::mouseClick(w->pboxDrag, Qt::LeftButton, {}, QPoint(40, 40));
    QCOMPARE(w->sbarMain->currentMessage(),
             QStringLiteral("画像ロック中のため写真は動かせません。画像ロック（Ctrl+I）を解除してください。"));
    w->sbarMain->clearMessage();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.get(), Qt::Key_Right);
    QCOMPARE(a->Offset(), (TPoint{0, 0}));
    QCOMPARE(w->sbarMain->currentMessage(), TWorkAreaController::LockedNotice());
    w->WM1Click();  // unlocked

    // A click on the photo's own row gives that row the focus, as a user's click does.
    TflmLayerItem* row = w->flmLayer->Row(0);
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    QCOMPARE(w->Project().Layers().ActiveItem(), a);
    w->btnTrimShow->setFocus(Qt::TabFocusReason);
    KAV_TRY_VERIFY(w->btnTrimShow->hasFocus());
    const bool boxShown = w->btnTrimShow->isChecked();
    QTest::keyClick(w->btnTrimShow, Qt::Key_Right);
    QTest::keyClick(w->btnTrimShow, Qt::Key_Down);
    QCOMPARE(a->Offset(), (TPoint{1, 1}));
    QCOMPARE(w->btnTrimShow->isChecked(), boxShown);  // the button itself got nothing
    w->cmbFrameRate->setFocus(Qt::MouseFocusReason);
    KAV_TRY_VERIFY(w->cmbFrameRate->hasFocus());
    const QString rate = w->cmbFrameRate->currentText();
    QTest::keyClick(w->cmbFrameRate, Qt::Key_Left);
    QCOMPARE(a->Offset(), (TPoint{0, 1}));
    QCOMPARE(w->cmbFrameRate->currentText(), rate);
    w->Project().Layers().SetActiveIndex(1);
    QTest::keyPress(w->cmbFrameRate, Qt::Key_F);
    QCOMPARE(w->Project().Layers().CompareView(), TCompareView::Reference);
    QTest::keyRelease(w->cmbFrameRate, Qt::Key_F);
    QCOMPARE(w->Project().Layers().CompareView(), TCompareView::None);

    // The menu bar walked by keys keeps them too.
    TLayerItemObject* walked = w->Project().Layers().ActiveItem();
    const TPoint still = walked->Offset();
    w->menuBar()->setFocus(Qt::MenuBarFocusReason);
    KAV_TRY_VERIFY(w->menuBar()->hasFocus());
    QTest::keyClick(w->menuBar(), Qt::Key_Right);
    QCOMPARE(walked->Offset(), still);
    QTest::keyClick(w->menuBar(), Qt::Key_Escape);

    auto* field = new QLineEdit(QStringLiteral("abc"), w->pnlLayer);
    field->show();
    field->setFocus(Qt::MouseFocusReason);
    KAV_TRY_VERIFY(field->hasFocus());
    field->setCursorPosition(0);
    TLayerItemObject* b = w->Project().Layers().ActiveItem();
    const TPoint before = b->Offset();
    QTest::keyClick(field, Qt::Key_Right);
    QTest::keyClick(field, Qt::Key_F);
    QCOMPARE(b->Offset(), before);
    QCOMPARE(field->text(), QStringLiteral("afbc"));  // the field had both keys
    QCOMPARE(w->Project().Layers().CompareView(), TCompareView::None);
  }

  // A progress window opens over the window that started the work, also when
  // that window hid itself meanwhile (Pixlotte does).
  void progressOpensOverTheWindowThatStartedIt() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (bool hidden : {false, true}) {
      QWidget owner;
      owner.resize(420, 300);
      owner.move(screen.left() + 30, screen.top() + 30);
      owner.show();
      QVERIFY(WaitUntilPlaced(owner));
      if (hidden) owner.hide();
      TExecProgress progress(&owner);
      progress.Setup(QStringLiteral("処理中です　しばらくお待ちください"), QStringLiteral("画像処理中..."), 10, 0);
      progress.Start();
      QVERIFY(WaitUntilPlaced(*progress.Dialog()));
      const QPoint centre = progress.Dialog()->frameGeometry().center();
      QVERIFY2((centre - owner.frameGeometry().center()).manhattanLength() < 60, hidden ? "hidden" : "shown");
      QVERIFY(screen.contains(progress.Dialog()->frameGeometry()));
      progress.Finish();
    }
  }

  // The desktop's opener fails after it started (no browser set up): the
  // user is told the address, and its button copies it.
  void aFailedHandOffSaysWhereWithACopyButton() {
    QTemporaryDir bin;
    QFile opener(bin.path() + "/xdg-open");
    QVERIFY(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nexit 3\n");
    opener.close();
    opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ":" + path);
    QGuiApplication::clipboard()->clear();
    const QString address = QStringLiteral("http://127.0.0.1:9/ページ/kavzoom.html?key=a1");
    QString said;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !said.isEmpty()) return;
      said = box->text();
      box->findChild<QPushButton*>("btnCopyLocation")->click();
    });
    answer.start(20);
    TQtUserInteraction desktop;
    const bool started = desktop.OpenUrl(QUrl(address));
    qputenv("PATH", path);
    QVERIFY(started);
    KAV_TRY_VERIFY(!said.isEmpty());
    QVERIFY2(said.contains(QUrl(address).toString()), qPrintable(said));
    KAV_TRY_COMPARE(QGuiApplication::clipboard()->text(), QUrl(address).toString());
  }

  // Typing a width and Enter uses that width: the field has the focus, its text selected.
  void theWidthTypedIsTheWidthUsed() {
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    w.show();
    QVERIFY(WaitUntilPlaced(w));
    TfrmSwfExportDialog& d = DialogOf<TfrmSwfExportDialog>(w);
    struct Row {
      const char* typed;
      int width;
    };
    for (const Row& row : {Row{"800", 800}, Row{"50", 100}, Row{"3000", 2500}, Row{"1234", 1234}}) {
      bool accepted = false;
      QTimer::singleShot(0, &d, [&] {
        KAV_TRY_VERIFY(d.isActiveWindow());
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused && (focused == d.edtSwfWidth || d.edtSwfWidth->isAncestorOf(focused)));
        QTest::keyClicks(focused, row.typed);  // replaces the selected text
        QTest::keyClick(focused, Qt::Key_Return);
      });
      accepted = d.exec() == QDialog::Accepted && d.IsAccepted();
      QVERIFY2(accepted, row.typed);
      QCOMPARE(d.GetSwfWidth(), row.width);
    }
  }
};

QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"

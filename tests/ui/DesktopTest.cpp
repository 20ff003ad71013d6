// Window placement, focus and keys on a real X display with a window manager
// (run by tests/desktop/with-window-manager.sh): frames, activation and focus
// behave there as on a user's desktop, unlike offscreen.
#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "ScriptedInteraction.h"
#include "UiFixtures.h"
#include "common/appUtil.h"
#include "editor/export/ui/ExportCommands.h"
#include "editor/export/ui/ufrmSwfExportDialog.h"
#include "editor/export/ui/ufrmTemplate.h"
#include "editor/ui/SystemStatus.h"

using namespace kav;
using namespace kav::test;

namespace {

// Once the manager has framed the window, its frame is larger than its area.
bool WaitUntilFramed(QWidget& w) {
  return QTest::qWaitForWindowExposed(&w) && QTest::qWaitFor([&] { return w.frameGeometry() != w.geometry(); }, 5000);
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
      QVERIFY(WaitUntilFramed(w));
      QTest::qWait(100);  // the manager's last word on the place
      const QRect frame = w.frameGeometry();
      if (start == 0) {
        // A first start: the whole window on the screen, about its middle.
        QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        QVERIFY(std::abs(frame.center().x() - screen.center().x()) < 40);
        QVERIFY(std::abs(frame.center().y() - screen.center().y()) < 40);
        first = frame;
      } else {
        QCOMPARE(frame, first);
      }
      std::string error;
      QVERIFY(w.SystemStatus().SaveSettings(error));
    }
  }

  // The template dialog: never shown, it opens over the main window; its
  // preview grows with it.
  void theDesignDialogOpensOverTheMainWindow() {
    TScriptedUser user;
    TMainOptions options = QuietOptions();
    TfrmMain w(options);
    w.show();
    QVERIFY(WaitUntilFramed(w));
    std::string error;
    QVERIFY(w.SystemStatus().SaveSettings(error));  // a settings file exists: the old fault's condition
    TfrmMain again(options);
    again.show();
    QVERIFY(WaitUntilFramed(again));
    TfrmTemplate& d = again.Exports().TemplateDialog();
    d.show();
    QVERIFY(WaitUntilFramed(d));
    QVERIFY(std::abs(d.frameGeometry().center().x() - again.frameGeometry().center().x()) < 40);
    QVERIFY(std::abs(d.frameGeometry().center().y() - again.frameGeometry().center().y()) < 40);
    const QSize before = d.wBrows->size();
    d.resize(d.width() + 200, d.height() + 120);
    QTRY_VERIFY(d.wBrows->width() >= before.width() + 150 && d.wBrows->height() >= before.height() + 80);
    d.reject();
  }

  // Typing a width and Enter uses that width: the field has the focus, its text selected.
  void theWidthTypedIsTheWidthUsed() {
    TScriptedUser user;
    TfrmMain w(QuietOptions());
    w.show();
    QVERIFY(WaitUntilFramed(w));
    TfrmSwfExportDialog& d = w.Exports().SizeDialog();
    struct Row {
      const char* typed;
      int width;
    };
    for (const Row& row : {Row{"800", 800}, Row{"50", 100}, Row{"3000", 2500}, Row{"1234", 1234}}) {
      bool accepted = false;
      QTimer::singleShot(0, &d, [&] {
        QTRY_VERIFY(d.isActiveWindow());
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

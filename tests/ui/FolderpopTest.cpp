/*
 * Checks two setup helpers without a main window: one opens the samples folder below a program
 * folder, the other turns an outcome into a return code and a message.
 */
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "ScriptedInteraction.h"
#include "setup/ui/SetupHelpers.h"

using namespace kav;
using namespace kav::test;

class FolderpopTest : public QObject {
  Q_OBJECT

 private slots:
  void opensTheSamplesFolderOrNothing() {
    QTemporaryDir program;
    TScriptedUser user;
    // Without the folder the call returns false and stays silent; the caller has only the result
    // to go by.
    QVERIFY(!OpenSamplesFolder(program.path().toStdString()));
    QVERIFY(user->opened.empty());
    QVERIFY(QDir(program.path()).mkdir("samples"));
    QVERIFY(OpenSamplesFolder(program.path().toStdString()));
    QCOMPARE(int(user->opened.size()), 1);
    QCOMPARE(user->opened[0], QUrl::fromLocalFile(program.path() + "/samples"));
    QVERIFY(user->messages.empty());
  }

  // EditorMissing returns 0 and says nothing, LiteOnly returns 0 with the completion message, and
  // Failed returns 1 with the error text passed in.
  void regwellSaysWhatHappened() {
    TScriptedUser user;
    const TRegwellPlaces places{"/nowhere", "/nowhere/data", "/nowhere/config"};
    QCOMPARE(FinishRegwell(TRegwellOutcome::EditorMissing, places, ""), 0);
    QVERIFY(user->messages.empty());
    QCOMPARE(FinishRegwell(TRegwellOutcome::LiteOnly, places, ""), 0);
    QCOMPARE(user->messages.back().text, QStringLiteral("カベリンのインストールが完了しました "));
    QCOMPARE(user->messages.back().caption, QStringLiteral("インストール完了"));
    QCOMPARE(user->messages.back().icon, QMessageBox::Information);
    QCOMPARE(FinishRegwell(TRegwellOutcome::Failed, places, "/x: denied"), 1);
    QVERIFY(user->messages.back().text.contains("/x: denied"));
    QCOMPARE(int(user->messages.size()), 2);  // no completion message after a failure
  }
};

QTEST_MAIN(FolderpopTest)
#include "FolderpopTest.moc"

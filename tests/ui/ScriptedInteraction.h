#pragma once
// A scripted stand-in for the user: records every question and dialog and
// answers from prepared lists.
#include <QDialog>
#include <deque>
#include <functional>
#include <vector>

#include "desktop/ui/UserInteraction.h"

namespace kav::test {

class TScriptedInteraction : public TUserInteraction {
 public:
  struct Asked {
    QString text;
    QString caption;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
  };

  std::vector<Asked> messages;
  int beeps = 0;
  std::deque<QMessageBox::StandardButton> answers;  // empty: the escape answer
  std::deque<QString> fileAnswers;                  // empty: cancelled
  std::vector<TFileDialogRequest> fileRequests;
  std::vector<QUrl> opened;
  bool openFails = false;  // the desktop refuses every hand-off at once
  QStringList notOpened;   // what the user was told could not be opened
  QStringList started;
  QStringList dialogs;                         // objectName of every dialog shown
  std::function<bool(QDialog&)> dialogScript;  // the user's actions in it; none: cancelled

  QMessageBox::StandardButton Message(QWidget*, const QString& text, const QString& caption, QMessageBox::Icon icon,
                                      QMessageBox::StandardButtons buttons) override {
    messages.push_back({text, caption, icon, buttons});
    if (answers.empty()) return buttons & QMessageBox::Cancel ? QMessageBox::Cancel : QMessageBox::No;
    auto a = answers.front();
    answers.pop_front();
    return a;
  }
  void Beep() override { ++beeps; }
  QString OpenFileName(QWidget*, const TFileDialogRequest& r) override { return NextFile(r); }
  QStringList OpenFileNames(QWidget*, const TFileDialogRequest& r) override {
    QString f = NextFile(r);
    return f.isEmpty() ? QStringList() : f.split('|');
  }
  QString SaveFileName(QWidget*, const TFileDialogRequest& r) override { return NextFile(r); }
  QString BrowseForFolder(QWidget*, const QString& title, const QString& initial, int, int) override {
    return NextFile({title, initial, {}, {}, {}});
  }
  bool OpenUrl(const QUrl& url) override {
    opened.push_back(url);
    return !openFails;
  }
  void CannotOpen(QWidget*, const QString& location) override {
    messages.push_back({CannotOpenText(location), QStringLiteral("確認"), QMessageBox::Warning, QMessageBox::Ok});
    notOpened << location;
  }
  bool StartProgram(const QString& program) override {
    started << program;
    return true;
  }
  bool RunDialog(QDialog& dialog) override {
    dialogs << dialog.objectName();
    return dialogScript ? dialogScript(dialog) : false;
  }

 private:
  QString NextFile(const TFileDialogRequest& r) {
    fileRequests.push_back(r);
    if (fileAnswers.empty()) return {};
    QString f = fileAnswers.front();
    fileAnswers.pop_front();
    return f;
  }
};

// Installs a scripted user for the lifetime of the object.
class TScriptedUser {
 public:
  TScriptedUser() {
    auto owned = std::make_unique<TScriptedInteraction>();
    // Taken before the move, which empties owned. The pointer is valid only while this user stays
    // installed.
    user_ = owned.get();
    previous_ = SetUserInteraction(std::move(owned));
  }
  ~TScriptedUser() { SetUserInteraction(std::move(previous_)); }
  TScriptedInteraction* operator->() { return user_; }
  TScriptedInteraction& operator*() { return *user_; }

 private:
  TScriptedInteraction* user_;
  std::unique_ptr<TUserInteraction> previous_;
};

}  // namespace kav::test

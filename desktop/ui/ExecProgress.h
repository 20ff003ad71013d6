#pragma once
// The progress controller that long operations talk to. It owns its window,
// disables the owner window while the window is up, and forwards the cancel
// button to the operation's handler; it cancels nothing by itself.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace kav {

class TfrmProgressDialog;

class TExecProgress {
 public:
  explicit TExecProgress(QWidget* owner);
  ~TExecProgress();
  TExecProgress(const TExecProgress&) = delete;
  TExecProgress& operator=(const TExecProgress&) = delete;

  void Setup(const QString& title, const QString& message, int maximum, int minimum);
  void Start();
  void Finish();
  void SetPosition(int position);
  int GetPosition() const { return position_; }
  void StepIt() { SetPosition(position_ + 1); }
  void SetCancelable(bool on);
  bool Cancelable() const { return cancelable_; }

  std::function<void(TExecProgress&)> OnCancel;

  TfrmProgressDialog* Dialog() const { return dialog_; }

 private:
  void Apply();

  QPointer<TfrmProgressDialog> dialog_;
  QPointer<QWidget> owner_;
  QString title_;
  QString message_;
  int maximum_ = 100;
  int minimum_ = 0;
  int position_ = 0;
  bool cancelable_ = true;
  int baseHeight_ = 0;
};

}  // namespace kav

/*
 * Runs a mask check over a series of photos in the background and lists the ones in doubt. The
 * constructor only queues Run; Run hands copies of the inputs to runner_, and Finished puts the
 * verdicts into the list and the summary. Verdicts, names and boxes share one index, the photo's
 * place in the turn, and each list item carries it so that ShowPicked can hand it to the caller. A
 * stopped check arrives at Finished too, with no verdicts.
 */
#include "editor/workarea/ui/ufrmMaskCheck.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace kav {

// A reason found in the photo itself comes before a jump in size: a verdict with both LikeBackdrop
// and jumps set gives only the colour sentence. The text is empty when neither applies.
QString MaskVerdictText(const TMaskVerdict& verdict) {
  switch (verdict.reason) {
    case TKeyDoubt::FrameTooSmall: return QStringLiteral("トリミング枠が小さすぎて背景を切り分けられません");
    case TKeyDoubt::NoBackdrop: return QStringLiteral("枠の縁に無地の背景が見つかりません（書き出しでは撮影したままになります）");
    case TKeyDoubt::NoObject: return QStringLiteral("背景から商品を見分けられません（書き出しでは撮影したままになります）");
    case TKeyDoubt::FillsFrame: return QStringLiteral("商品が枠いっぱいに写っていて、背景がほとんどありません");
    case TKeyDoubt::SmallObject: return QStringLiteral("商品がとても小さく写っています");
    case TKeyDoubt::LikeBackdrop:
      return QStringLiteral("商品の色が背景とほとんど同じです（白地に白など）。影を商品と取り違えているかもしれません");
    case TKeyDoubt::None: break;
  }
  if (verdict.jumps)
    return QStringLiteral("商品の輪郭の大きさが前後の写真から外れています（影や背景を商品と取り違えたか、商品の一部が欠けているかもしれません）");
  return {};
}

TfrmMaskCheck::TfrmMaskCheck(QWidget* owner, std::vector<cv::Mat> boxes, QStringList names,
                             const TBackdropSetting& setting, cv::Mat reference, std::vector<cv::Mat> wholes)
    : QDialog(owner), boxes_(std::move(boxes)), names_(std::move(names)), setting_(setting), reference_(std::move(reference)),
      wholes_(std::move(wholes)) {
  setObjectName("frmMaskCheck");
  setWindowTitle(QStringLiteral("背景のマスクの確認"));
  lblSummary = new QLabel(this);
  lblSummary->setObjectName("lblSummary");
  lblSummary->setWordWrap(true);
  pbCheck = new QProgressBar(this);
  pbCheck->setObjectName("pbCheck");
  lstDoubtful = new QListWidget(this);
  lstDoubtful->setObjectName("lstDoubtful");
  lstDoubtful->setMinimumSize(640, 220);
  lstDoubtful->setWordWrap(true);  // a reason is a sentence
  btnStop = new QPushButton(QStringLiteral("中止"), this);
  btnStop->setObjectName("btnStop");
  btnShow = new QPushButton(QStringLiteral("この写真を表示(&S)"), this);
  btnShow->setObjectName("btnShow");
  btnShow->setEnabled(false);
  btnClose = new QPushButton(QStringLiteral("閉じる"), this);
  btnClose->setObjectName("btnClose");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnStop);
  buttons->addStretch();
  buttons->addWidget(btnShow);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblSummary);
  layout->addWidget(pbCheck);
  layout->addWidget(lstDoubtful, 1);
  layout->addLayout(buttons);
  // This only asks the job to stop. The dialog changes when Finished is called, not at the click.
  connect(btnStop, &QPushButton::clicked, this, [this] { runner_.Cancel(); });
  connect(btnShow, &QPushButton::clicked, this, &TfrmMaskCheck::ShowPicked);
  connect(lstDoubtful, &QListWidget::itemDoubleClicked, this, &TfrmMaskCheck::ShowPicked);
  connect(lstDoubtful, &QListWidget::currentRowChanged, this, [this](int row) { btnShow->setEnabled(row >= 0); });
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  // Starts the check from the event loop, after the constructor has returned, so a caller has time
  // to connect to checkFinished. With this as the context, the call is dropped if the dialog is
  // destroyed first.
  QTimer::singleShot(0, this, &TfrmMaskCheck::Run);
}

// The job's callbacks hold this, so the job has to be wound up before the members go. Cancelling
// first lets CheckMasks see the flag instead of working through the remaining photos.
TfrmMaskCheck::~TfrmMaskCheck() {
  runner_.Cancel();
  runner_.Drain();
}

void TfrmMaskCheck::Run() {
  const int total = static_cast<int>(boxes_.size());
  pbCheck->setRange(0, total);
  pbCheck->setValue(0);
  lblSummary->setText(QStringLiteral("写真ごとに背景を切り分けています…"));
  struct TOutcome {
    std::vector<TMaskVerdict> verdicts;
    TEvenLightReport light;
  };
  // Shared by the job and the finish callback, so the outcome lives until the last of them lets go
  // of it.
  auto result = std::make_shared<TOutcome>();
  // The job lambda captures copies and never touches the dialog; the widgets are left to the two
  // callbacks after it. Copying a cv::Mat shares its pixels, so this is cheap, but nothing may
  // write to those pictures while the check runs.
  runner_.Start(
      [boxes = boxes_, setting = setting_, reference = reference_, wholes = wholes_, result, total](TJobContext& context) {
        result->verdicts = CheckMasks(boxes, setting, reference, [&](int done) { context.Progress(done, total); },
                                      context.CancelFlag());
        // Skipped when no whole pictures were given or the check was stopped; the report then
        // keeps the values of a fresh TEvenLightReport.
        if (!wholes.empty() && !context.CancelRequested()) EvenLightGains(wholes, &result->light);
        // Partial verdicts are thrown away, because an empty list is how Finished recognises a
        // stopped check. Stopping after 20 of 36 photos therefore lists nothing.
        if (context.CancelRequested()) result->verdicts.clear();
      },
      [this, result] { Finished(std::move(result->verdicts), std::move(result->light)); },
      [this](int done, int) { pbCheck->setValue(done); });
}

void TfrmMaskCheck::Finished(std::vector<TMaskVerdict> verdicts, TEvenLightReport light) {
  verdicts_ = std::move(verdicts);
  light_ = std::move(light);
  btnStop->setEnabled(false);
  lstDoubtful->clear();
  if (verdicts_.empty()) {
    lblSummary->setText(QStringLiteral("確認を中止しました。"));
    // Emitted on this path as well, so whoever waits for the signal is also released by a stopped
    // check.
    emit checkFinished();
    return;
  }
  int doubtful = 0;
  for (size_t i = 0; i < verdicts_.size(); ++i) {
    if (!verdicts_[i].Doubtful()) continue;
    ++doubtful;
    auto* item = new QListWidgetItem(QStringLiteral("%1: %2").arg(names_.value(static_cast<int>(i)), MaskVerdictText(verdicts_[i])));
    // List rows count only the doubtful photos, so the place in the turn is stored with the item:
    // if photos 4 and 9 are in doubt, rows 0 and 1 carry 4 and 9.
    item->setData(Qt::UserRole, static_cast<int>(i));
    lstDoubtful->addItem(item);
  }
  QString summary = doubtful == 0
                        ? QStringLiteral("%1 枚すべての写真で、商品と背景を切り分けられました。").arg(verdicts_.size())
                        : QStringLiteral("%1 枚のうち %2 枚のマスクが疑わしい結果です。写真を選んで「この写真を表示」で仕上がりを確かめてください。")
                              .arg(verdicts_.size())
                              .arg(doubtful);
  // Adds a line to the summary only for bad news about the light: either nothing still was found
  // in the series, or some photos could not be measured and are named. Otherwise the mask result
  // stands alone.
  if (!light_.anything) {
    summary += QStringLiteral("\n明るさと色味は、写真に動かない背景が見つからないため、そろえられません（撮影したままの明るさで書き出します）。");
  } else if (!light_.untold.empty()) {
    QStringList untold;
    for (size_t i : light_.untold) untold << names_.value(static_cast<int>(i));
    summary += QStringLiteral("\n%1 枚の写真（%2）は動かない背景が白く飛んでいて、明るさと色味をそろえられません（撮影したままで書き出します）。")
                   .arg(untold.size())
                   .arg(untold.join(QStringLiteral("、")));
  }
  lblSummary->setText(summary);
  emit checkFinished();
}

// Reached from the button and from a double click. The place is stored before accept, so Chosen is
// already set when the dialog closes; closing it any other way leaves -1.
void TfrmMaskCheck::ShowPicked() {
  const QListWidgetItem* item = lstDoubtful->currentItem();
  if (!item) return;
  chosen_ = item->data(Qt::UserRole).toInt();
  accept();
}

}  // namespace kav

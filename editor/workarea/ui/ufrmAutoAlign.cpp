/*
 * Measures how far the photos of a series stand from where they should, previews the corrected
 * positions in the work area, and keeps them on accept or puts the old ones back on reject. A
 * change of method, axis, hold or kept photos starts a new run, which works on copies and hands
 * its result to Finished. From there the result feeds the curve, the preview, the summary and the
 * Apply button. The photo list, the saved positions, the results and the project's layers are
 * matched by index, so their order must stay the same while the dialog is open.
 */
#include "editor/workarea/ui/ufrmAutoAlign.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "editor/project/Project.h"

namespace kav {

TDriftCurve::TDriftCurve(QWidget* parent) : QWidget(parent) {
  setObjectName("crvDrift");
  setMinimumSize(460, 260);
}

void TDriftCurve::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.setRenderHint(QPainter::Antialiasing);
  // The lower plot takes the rest of the height, so an odd height leaves no unpainted row.
  const int half = height() / 2;
  PaintAxis(p, QRect(0, 0, width(), half), true);
  PaintAxis(p, QRect(0, half, width(), height() - half), false);
  // What the marks mean, in the top right corner.
  const QString legend = QStringLiteral("○ 今の位置　● 合わせた後　― 回転の当てはめ　赤丸 外れた写真");
  p.setPen(Qt::darkGray);
  p.drawText(rect().adjusted(0, 2, -10, 0), Qt::AlignRight | Qt::AlignTop, legend);
}

// Draws one direction: the measured positions before and after, and the fitted turn as a line. The
// vertical scale is taken from the measured photos alone, so the line may run outside it.
void TDriftCurve::PaintAxis(QPainter& p, const QRect& area, bool horizontal) const {
  const QRect plot = area.adjusted(48, 18, -10, -16);
  p.setPen(QColor(200, 200, 200));
  p.setBrush(Qt::NoBrush);
  p.drawRect(plot);
  p.setPen(Qt::black);
  p.drawText(area.adjusted(4, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
             horizontal ? QStringLiteral("横の位置 (x)") : QStringLiteral("縦の位置 (y)"));
  // The frame and title above are drawn even without a result, so the widget shows empty plots
  // after a failed run.
  if (!result_ || result_->photos.empty()) return;
  const auto& photos = result_->photos;
  const TTurnFit& fit = horizontal ? result_->turnX : result_->turnY;
  const int n = static_cast<int>(photos.size());
  auto value = [horizontal](const TPhotoMeasure& m, bool after) {
    // Where the photo stands now, and with the new offset (its fraction included).
    const double v = horizontal ? m.x : m.y;
    // The correction is the new offset less the old one. A photo measured at 100 whose offset goes
    // from 10 to 12.5 is drawn at 100 and at 102.5.
    const double shift = horizontal ? m.exactX - m.fromX : m.exactY - m.fromY;
    return after ? v + shift : v;
  };
  // The limits start reversed; if no photo was measured in this direction they stay so, and the
  // test after the loop leaves the plot empty.
  double low = 1e300, high = -1e300;
  for (const TPhotoMeasure& m : photos) {
    if (!(horizontal ? m.found : m.foundY)) continue;
    for (bool after : {false, true}) low = std::min(low, value(m, after)), high = std::max(high, value(m, after));
  }
  if (low > high) return;
  // A span of at least 4 px keeps tiny differences from filling the plot and keeps py from
  // dividing by zero. Values from 10 to 11 are shown on a scale from 8.5 to 12.5.
  if (high - low < 4) {
    const double mid = (low + high) / 2;
    low = mid - 2, high = mid + 2;
  }
  // The first photo lies at the left edge and the last at the right; a single photo goes in the
  // middle, which also avoids dividing by n - 1 = 0.
  auto px = [&](double i) { return plot.left() + (n > 1 ? i / (n - 1) : 0.5) * plot.width(); };
  // Widget coordinates grow downwards, so the value is subtracted from the bottom and larger
  // values stand higher.
  auto py = [&](double v) { return plot.bottom() - (v - low) / (high - low) * plot.height(); };
  p.setPen(Qt::darkGray);
  p.drawText(QRect(area.left(), plot.top() - 6, 44, 14), Qt::AlignRight, QString::number(high, 'f', 1));
  p.drawText(QRect(area.left(), plot.bottom() - 8, 44, 14), Qt::AlignRight, QString::number(low, 'f', 1));
  if (fit.fitted) {
    QPainterPath line;
    // Four points per photo step make the curve smooth. The series counts as one full turn, so
    // with 36 photos the tenth (i = 9) is at a quarter turn. The drift runs over t from 0 to 1,
    // which puts the first photo at minus half the drift and the last at plus half.
    for (int k = 0; k <= 4 * (n - 1); ++k) {
      const double i = k / 4.0;
      const double theta = 2 * M_PI * i / n, t = n > 1 ? i / (n - 1) : 0.5;
      const double v = fit.centre + fit.cosTerm * std::cos(theta) + fit.sinTerm * std::sin(theta) + fit.drift * (t - 0.5);
      k == 0 ? line.moveTo(px(i), py(v)) : line.lineTo(px(i), py(v));
    }
    p.setPen(QPen(QColor(43, 87, 151), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);
  }
  for (int i = 0; i < n; ++i) {
    const TPhotoMeasure& m = photos[static_cast<size_t>(i)];
    if (!(horizontal ? m.found : m.foundY)) continue;
    p.setPen(QPen(Qt::gray, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(px(i), py(value(m, false))), 3.5, 3.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 150, 60));
    p.drawEllipse(QPointF(px(i), py(value(m, true))), 2.5, 2.5);
    // The outlier mark belongs to the photo, not to one direction, so the ring appears in both
    // plots wherever the photo was measured. It surrounds the present position, not the corrected
    // one.
    if (m.outlier) {
      p.setPen(QPen(Qt::red, 1.8));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(px(i), py(value(m, false))), 7, 7);
    }
  }
}

TfrmAutoAlign::TfrmAutoAlign(QWidget* parent, TProject& project, std::function<void()> repaint)
    : QDialog(parent), project_(project), repaint_(std::move(repaint)) {
  setObjectName("frmAutoAlign");
  setWindowTitle(QStringLiteral("自動位置合わせ"));
  series_ = TAlignSeries::Of(project_.Layers());
  // The positions at opening, kept apart from series_ because ShowOffsets needs them to undo the
  // preview.
  for (const TAlignPhoto& photo : series_.photos) before_.push_back(photo);

  cmbMethod = new QComboBox(this);
  cmbMethod->setObjectName("cmbMethod");
  cmbMethod->addItems({QStringLiteral("物体の軸と底を合わせる"), QStringLiteral("画像全体のずれを合わせる")});
  cmbAxis = new QComboBox(this);
  cmbAxis->setObjectName("cmbAxis");
  cmbAxis->addItems({QStringLiteral("横と縦"), QStringLiteral("横だけ"), QStringLiteral("縦だけ")});
  cmbHold = new QComboBox(this);
  cmbHold->setObjectName("cmbHold");
  cmbHold->addItems({QStringLiteral("回転台（商品は撮ったとおりに回る）"), QStringLiteral("商品の軸（中心からの外れも消す）")});
  lstKeep = new QListWidget(this);
  lstKeep->setObjectName("lstKeep");
  lstKeep->setMaximumHeight(90);
  // One row per photo in the order of the series; Run reads the check marks back by row number.
  for (const TAlignPhoto& photo : series_.photos) {
    auto* item = new QListWidgetItem(QString::fromStdString(photo.name), lstKeep);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  const TLayerItemObject* active = project_.Layers().ActiveItem();
  // Fixed here because ShowOffsets changes the active photo during the preview. Without an active
  // photo, or with a negative index, the first photo serves as reference.
  reference_ = active ? std::max(0, active->Index()) : 0;
  referenceName_ = active ? active->Name() : std::string();
  // The preview replaces the layers' comparison photo, so its name is remembered and set again
  // when the difference view ends.
  const TLayerItemObject* compared = project_.Layers().ReferenceItem();
  comparedName_ = compared ? compared->Name() : std::string();
  chkCheck = new QCheckBox(QStringLiteral("いちばん動く写真を、基準の写真との差で確かめる(&D)"), this);
  chkCheck->setObjectName("chkCheck");
  chkCheck->setToolTip(QStringLiteral("動かない背景や回転台が黒く消えれば、位置は合っています。"));
  chkCheck->setChecked(true);
  auto* reference = new QLabel(QStringLiteral("基準の写真: %1").arg(active ? QString::fromStdString(active->Name()) : QString()), this);
  pbAlign = new QProgressBar(this);
  pbAlign->setObjectName("pbAlign");
  btnStop = new QPushButton(QStringLiteral("中止"), this);
  btnStop->setObjectName("btnStop");
  lblSummary = new QLabel(this);
  lblSummary->setObjectName("lblSummary");
  lblSummary->setWordWrap(true);
  crvDrift = new TDriftCurve(this);
  auto* buttons = new QDialogButtonBox(this);
  btnApply = buttons->addButton(QStringLiteral("適用"), QDialogButtonBox::AcceptRole);
  btnApply->setObjectName("btnApply");
  btnApply->setEnabled(false);
  QPushButton* cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  cancel->setObjectName("btnCancel");

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("方法:"), cmbMethod);
  form->addRow(QStringLiteral("方向:"), cmbAxis);
  form->addRow(QStringLiteral("止めるもの:"), cmbHold);
  form->addRow(QStringLiteral("位置を変えない写真:"), lstKeep);
  form->addRow(QString(), chkCheck);
  auto* progressRow = new QHBoxLayout;
  progressRow->addWidget(pbAlign, 1);
  progressRow->addWidget(btnStop);
  auto* column = new QVBoxLayout(this);
  column->addWidget(reference);
  column->addLayout(form);
  column->addLayout(progressRow);
  column->addWidget(crvDrift, 1);
  lblShown = new QLabel(this);
  lblShown->setObjectName("lblShown");
  column->addWidget(lblShown);
  column->addWidget(lblSummary);
  column->addWidget(buttons);

  // Connected only after the lists are filled and checked, since filling them would otherwise send
  // change signals and start runs on a half-built dialog.
  connect(cmbMethod, &QComboBox::currentIndexChanged, this, &TfrmAutoAlign::Run);
  connect(cmbAxis, &QComboBox::currentIndexChanged, this, &TfrmAutoAlign::Run);
  connect(cmbHold, &QComboBox::currentIndexChanged, this, &TfrmAutoAlign::Run);
  connect(lstKeep, &QListWidget::itemChanged, this, &TfrmAutoAlign::Run);
  connect(chkCheck, &QCheckBox::toggled, this, [this] { ShowOffsets(result_.Ok()); });
  connect(btnStop, &QPushButton::clicked, this, [this] {
    runner_.Cancel();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &TfrmAutoAlign::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TfrmAutoAlign::reject);
  // The first run waits for the event loop, so the constructor has finished before any work
  // starts.
  QTimer::singleShot(0, this, &TfrmAutoAlign::Run);
}

// The runner's callbacks hold a pointer to this dialog, so the job is stopped before the members
// go.
TfrmAutoAlign::~TfrmAutoAlign() { StopWorker(); }

// The indexes follow the order in which the constructor added the entries. Anything but the tested
// indexes falls back to the first entry of each list.
TAlignOptions TfrmAutoAlign::Options() const {
  TAlignOptions options;
  options.method = cmbMethod->currentIndex() == 1 ? TAlignMethod::Image : TAlignMethod::Object;
  options.axis = cmbAxis->currentIndex() == 1 ? TAlignAxis::X : cmbAxis->currentIndex() == 2 ? TAlignAxis::Y : TAlignAxis::Both;
  options.reference = reference_;  // the photo active when the dialog opened, whichever is shown now
  options.hold = cmbHold->currentIndex() == 1 ? TAlignHold::Object : TAlignHold::Turntable;
  return options;
}

// Called before a new run and on each way out of the dialog, so that no earlier job goes on beside
// what follows. Cancel comes first, so that Drain meets a job already told to stop.
void TfrmAutoAlign::StopWorker() {
  runner_.Cancel();
  runner_.Drain();
}

void TfrmAutoAlign::Run() {
  StopWorker();
  for (int i = 0; i < lstKeep->count(); ++i)
    series_.photos[static_cast<size_t>(i)].keep = lstKeep->item(i)->checkState() == Qt::Checked;
  // Takes the photos back to their opening positions while the new result is pending. The
  // measurement does not depend on this, since it gets the offsets from series_.
  ShowOffsets(false);
  btnApply->setEnabled(false);
  btnStop->setEnabled(true);
  pbAlign->setRange(0, static_cast<int>(series_.photos.size()));
  pbAlign->setValue(0);
  lblSummary->setText(QStringLiteral("解析しています…"));
  // Shared by the job, which fills it, and the finish callback, which reads it; it lives as long
  // as either of them does.
  auto result = std::make_shared<TAlignResult>();
  // The photos, options and row count are copied into the job as it is created, so it reads
  // neither widgets nor the project while it runs. A project whose rows do not hold is aligned as
  // a single row.
  runner_.Start(
      [photos = series_.photos, options = Options(), result,
       rows = project_.State().RowsHold() ? project_.State().rowCount : 1](TJobContext& context) {
        TAlignControl control;
        control.progress = [&context](int done, int total) { context.Progress(done, total); };
        control.cancel = context.CancelFlag();
        *result = AlignRows(photos, options, rows, control);
      },
      [this, result] { Finished(*result); },
      [this](int done, int total) {
        pbAlign->setRange(0, total);
        pbAlign->setValue(done);
      });
}

// Stores the result before anything else, because the curve is given a pointer to the member and
// the preview and summary read it too. The signal goes out last, when the whole dialog shows the
// new state.
void TfrmAutoAlign::Finished(const TAlignResult& result) {
  result_ = result;
  btnStop->setEnabled(false);
  crvDrift->SetResult(result_.Ok() ? &result_ : nullptr);
  ShowOffsets(result_.Ok());
  // A good result that moves no photo leaves nothing to apply, so the button stays off.
  btnApply->setEnabled(result_.Ok() && result_.Changed() > 0);
  ShowSummary();
  emit runFinished();
}

// Each failure has its own message and returns at once; only a successful result goes on to the
// figures, the photo names, the sources and the doubts.
void TfrmAutoAlign::ShowSummary() {
  using F = TAlignResult::Failure;
  switch (result_.failure) {
    case F::Cancelled: lblSummary->setText(QStringLiteral("中止しました。写真の位置は変わっていません。")); return;
    case F::NoPhotos: lblSummary->setText(QStringLiteral("写真がありません。")); return;
    case F::ReferenceNotMeasured:
      lblSummary->setText(QStringLiteral("基準の写真で物体が見つかりません。別の写真を選ぶか、「画像全体のずれを合わせる」をお試しください。"));
      return;
    case F::NothingFound:
      lblSummary->setText(QStringLiteral("背景から浮き出る物体が見つかりません。「画像全体のずれを合わせる」をお試しください。"));
      return;
    case F::None: break;
  }
  QString text = QStringLiteral("%1枚中%2枚の位置を変えます。").arg(result_.photos.size()).arg(result_.Changed());
  if (result_.turnX.fitted)
    text += QStringLiteral(" 回転の振れ %1 px（%2°）、ずれ %3 px、ばらつき %4 px。")
                .arg(result_.turnX.Amplitude(), 0, 'f', 1)
                .arg(result_.turnX.PhaseDegrees(), 0, 'f', 0)
                .arg(result_.turnX.drift, 0, 'f', 1)
                .arg(result_.turnX.rms, 0, 'f', 2);
  QStringList odd, missed;
  for (size_t i = 0; i < result_.photos.size(); ++i) {
    // The result holds no names here, so they are taken from the series at the same index.
    if (result_.photos[i].outlier) odd << QString::fromStdString(series_.photos[i].name);
    if (!result_.photos[i].found) missed << QString::fromStdString(series_.photos[i].name);
  }
  if (!odd.isEmpty()) text += QStringLiteral("\n大きく外れた写真（赤丸）: %1").arg(odd.join(QStringLiteral("、")));
  if (!missed.isEmpty()) text += QStringLiteral("\n測れなかった写真（そのまま）: %1").arg(missed.join(QStringLiteral("、")));
  text += SourcesText();
  text += DoubtText();
  lblSummary->setText(text);
}

QString TfrmAutoAlign::SourcesText() const {
  auto of = [](TAxisSource source) {
    switch (source) {
      case TAxisSource::Still: return QStringLiteral("背景と回転台の動かない部分");
      case TAxisSource::Turn: return QStringLiteral("商品そのものの回転");
      case TAxisSource::Object: return QStringLiteral("商品の輪郭");
      case TAxisSource::Picture: return QStringLiteral("画像全体");
      case TAxisSource::Left: return QStringLiteral("（合わせない）");
    }
    return QString();
  };
  return QStringLiteral("\n横は%1から、縦は%2から測りました。").arg(of(result_.sourceX), of(result_.sourceY));
}

// Starts with the verdict, adds one line per doubt, and closes with advice on what to do before
// applying.
QString TfrmAutoAlign::DoubtText() const {
  if (!result_.Doubtful()) return QStringLiteral("\n結果は確かです。");
  QString text = QStringLiteral("\nこの結果は確かではありません。");
  // Remembers a shape doubt for the closing advice: aligning vertically only is suggested, unless
  // that is already the chosen direction.
  bool shape = false;
  for (const TAlignResult::TDoubt& d : result_.doubts) {
    switch (d.kind) {
      case TAlignResult::TDoubt::Shape:
        shape = true;
        text += QStringLiteral("\n・商品の形（角、取っ手など）で輪郭の中心が%1に %2 px 揺れるため、軸の位置ははっきりしません。")
                    .arg(d.horizontal ? QStringLiteral("横") : QStringLiteral("縦"))
                    .arg(d.amount, 0, 'f', 1);
        break;
      case TAlignResult::TDoubt::Left:
        text += QStringLiteral("\n・%1は合わせていません。商品のまわりに動かないものがなく、輪郭の中心も回転の曲線から %2 px ばらつくためです。")
                    .arg(d.horizontal ? QStringLiteral("横") : QStringLiteral("縦"))
                    .arg(d.amount, 0, 'f', 1);
        break;
      case TAlignResult::TDoubt::Disagrees:
        text += QStringLiteral("\n・%1は合わせていません。商品のまわりに動かないものがなく、輪郭も動かない部分から %2 px ずれるため当てになりません。")
                    .arg(d.horizontal ? QStringLiteral("横") : QStringLiteral("縦"))
                    .arg(d.amount, 0, 'f', 1);
        break;
      case TAlignResult::TDoubt::Turn:
        text += QStringLiteral("\n・まわりに動かないものがないため、%1は商品そのものの回転だけから測りました（誤差 約 %2 px）。回転で確かめてください。")
                    .arg(d.horizontal ? QStringLiteral("横") : QStringLiteral("縦"))
                    .arg(d.amount, 0, 'f', 2);
        break;
      case TAlignResult::TDoubt::Outliers: text += QStringLiteral("\n・大きく外れた写真があります。"); break;
      case TAlignResult::TDoubt::Unmeasured: text += QStringLiteral("\n・測れなかった写真があります。"); break;
    }
  }
  // The safer result: the vertical line holds where the axis does not.
  text += shape && cmbAxis->currentIndex() != 2
              ? QStringLiteral("\n「方向」を「縦だけ」にするか、適用せずに閉じることをおすすめします。")
              : QStringLiteral("\n適用する前に、写真を切り替えて確かめてください。");
  return text;
}

// Compares the straight-line distance between the old and new positions: a move of 3 across and 4
// down counts as 5. Only a larger distance replaces the current one, so the first of equals wins,
// and -1 comes back when nothing moves.
int TfrmAutoAlign::MostMoved() const {
  int most = -1;
  double farthest = 0;
  for (size_t i = 0; i < result_.photos.size(); ++i) {
    const TPhotoMeasure& m = result_.photos[i];
    const double d = std::hypot(m.after.x - m.before.x, m.after.y - m.before.y);
    if (d > farthest) farthest = d, most = static_cast<int>(i);
  }
  return most;
}

// Switches the work area between the opening positions and the result's, and between the plain
// view and the difference view. It can be called again at will, since the positions are set
// outright and not added to the present ones.
void TfrmAutoAlign::ShowOffsets(bool after) {
  TLayerManagement& layers = project_.Layers();
  // The saved positions belong to layers by index; with another number of layers they could land
  // on the wrong photos, so nothing is touched.
  if (layers.Count() != static_cast<int>(before_.size())) return;
  // The reference does not move: the photo that moves most shows what the result does,
  // over the reference as their difference (the still parts go black where they meet).
  const int shown = after && chkCheck->isChecked() ? MostMoved() : -1;
  layers.SetReferenceName(shown >= 0 ? referenceName_ : comparedName_);
  layers.SetCompareView(shown >= 0 ? TCompareView::Difference : TCompareView::None);
  // Shown, not chosen: no change of the collection is told (it would commit the preview as an edit).
  layers.ClearActive();
  // Without a difference to show, the photo that was the reference at opening becomes the active
  // one again.
  if (TLayerItemObject* item = layers.GetItem(shown >= 0 ? shown : reference_)) item->SetActive(true);
  lblShown->setText(shown >= 0 ? QStringLiteral("表示中: %1（いちばん動く写真と基準の差）")
                                     .arg(QString::fromStdString(series_.photos[static_cast<size_t>(shown)].name))
                               : QString());
  for (int i = 0; i < layers.Count(); ++i) {
    const size_t k = static_cast<size_t>(i);
    // Whole pixels and fraction are saved apart and joined on the way back: 12 and 0.25 give
    // 12.25. The size test sends a photo without a result to its old position.
    if (after && k < result_.photos.size())
      layers.GetItem(i)->SetExactOffset(result_.photos[k].exactX, result_.photos[k].exactY);
    else
      layers.GetItem(i)->SetExactOffset(before_[k].offset.x + before_[k].fractionX, before_[k].offset.y + before_[k].fractionY);
  }
  // Comes after the loop, so the work area is drawn once with all positions in place.
  if (repaint_) repaint_();
}

void TfrmAutoAlign::accept() {
  StopWorker();
  // Without a usable result the dialog stays open and nothing is applied.
  if (!result_.Ok()) return;
  // If the box was checked, this already calls ShowOffsets through the toggled signal. The call
  // below is still needed for a box that was off, where no signal comes.
  chkCheck->setChecked(false);  // the work area back as it was, the new offsets in place
  ShowOffsets(true);
  QDialog::accept();
}

// Qt also sends Esc and the window's close button here, so those restore the opening positions as
// well. They are put back before the dialog closes.
void TfrmAutoAlign::reject() {
  StopWorker();
  ShowOffsets(false);
  QDialog::reject();
}

}  // namespace kav

// The Kavelin editor.
#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>
#include <QHelpEvent>
#include <QProxyStyle>
#include <QToolTip>

#include "common/appUtil.h"
#include "editor/export/ui/ufrmTemplate.h"
#include "editor/ui/ufrmMain.h"

namespace {
// Hints come up after 100 ms.
class TKavelinStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == SH_ToolTip_WakeUpDelay) return 100;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};
// Hints stay up for 5 seconds.
class THintDuration : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() != QEvent::ToolTip || !widget || widget->toolTip().isEmpty()) return false;
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), widget->toolTip(), widget, {}, 5000);
    return true;
  }
};
}  // namespace

int main(int argc, char** argv) {
  if (kav::AnswerVersion(argc, argv, "kavelin")) return 0;
  // The design dialog's browser engine (a module loaded on first use) is set up with the application.
  kav::TfrmTemplate::PrepareBrowserEngine();
  QApplication app(argc, argv);
  QApplication::setStyle(new TKavelinStyle);  // the application takes ownership
  THintDuration hintDuration;
  app.installEventFilter(&hintDuration);
  QApplication::setApplicationName(QStringLiteral("Kavelin"));
  // The toolkit's own texts (dialog buttons) in Japanese, like the rest of the program.
  QTranslator toolkitTexts;
  if (toolkitTexts.load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&toolkitTexts);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/preview.svg")));
  // The designed font first; fontconfig falls back to an installed Japanese font.
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                    QStringLiteral("Noto Sans CJK JP")});
  font.setPointSize(9);
  QApplication::setFont(font);

  kav::TMainOptions options;
  options.arguments = QApplication::arguments().mid(1);
  kav::TfrmMain main(options);
  main.show();
  return QApplication::exec();
}

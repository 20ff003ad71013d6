/*
 * Holds the command table and turns it into the help's HTML rows. MenuCommands owns the rows,
 * FindMenuCommand hands out pointers into them, and CommandHelpRows walks them in order, passing
 * captions through PlainCaption and shortcuts through Keys. Captions are escaped only after they
 * have been stripped, because PlainCaption looks for the raw "&". WithCommandRows then puts the
 * result into a page.
 */
#include "editor/MenuCommands.h"

namespace kav {

namespace {

constexpr std::string_view File = "ファイル", Items = "アイテム", Work = "ワークエリア", App = "アプリケーション",
                           Help = "ヘルプ";
constexpr std::string_view Current = CurrentItemSubmenu;

// Covers element text only: quotes pass unchanged, so the result does not belong in an attribute
// value. Going byte by byte leaves UTF-8 intact, since its multi-byte characters hold no ASCII
// bytes.
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// "Ctrl+Shift+Z" as <kbd>Ctrl</kbd>+<kbd>Shift</kbd>+<kbd>Z</kbd>.
std::string Keys(std::string_view sequence) {
  std::string out;
  size_t start = 0;
  while (start <= sequence.size()) {
    size_t plus = sequence.find('+', start);
    // For "Ctrl++" the second round starts at 5 and finds the plus right there; the search goes on
    // from 6, finds nothing, and "+" becomes the last key.
    if (plus == start) plus = sequence.find('+', start + 1);  // a key that is "+" itself
    const std::string_view key = sequence.substr(start, plus == std::string_view::npos ? plus : plus - start);
    out += (out.empty() ? "" : "+") + std::string("<kbd>") + Escaped(key) + "</kbd>";
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  return out;
}

}  // namespace

// Built once on the first call and constant afterwards, so references and pointers into it hold
// for the rest of the run. Rows of one menu must stand together, or CommandHelpRows would repeat
// the menu's name.
const std::vector<TMenuCommand>& MenuCommands() {
  static const std::vector<TMenuCommand> commands = {
      {File, {}, "FM1", "プロジェクトの新規作成(&N)", {}},
      {File, {}, "FM2", "プロジェクトファイルを開く(&O)", {"Ctrl+O"}},
      {File, {}, "FM3", "上書き保存(&S)", {"Ctrl+S"}},
      {File, {}, "FM4", "名前を付けて保存(&A)", {}},
      {File, {}, "FM5", "(PC)データファイルを書き出し", {}},
      {File, {}, "FM7", "(PC)テンプレートデザインデータを書き出し", {}},
      {File, {}, "FMVideo", "動画ファイルを書き出し(MP4/WebM)...", {}},
      {File, {}, "FM9", "(携帯)データファイルを書き出し", {}},
      {File, {}, "FMMobilePreview", "(携帯)データファイルのプレビュー...", {}},
      {File, {}, "FM6", "終了(&Q)", {"Ctrl+Q"}},
      {Items, {}, "LM1", "新規アイテム画像の追加(&N)", {"Ctrl+N"}},
      {Items, {}, "LMRowFolders", "段ごとのフォルダーから追加(&W)...", {}},
      {Items, {}, "LM2", "選択したアイテムを削除(&D)", {"Ctrl+Del"}},
      {Items, {}, "LM10", "プロジェクトアイテムを全て削除(&E)", {}},
      {Items, Current, "LM3_1", "上へ(&U)", {"Ctrl+U"}},
      {Items, Current, "LM3_2", "下へ(&D)", {"Ctrl+D"}},
      {Items, Current, "LMRowPrev", "前の段へ(&B)", {}},
      {Items, Current, "LMRowNext", "次の段へ(&F)", {}},
      {Items, {}, "LM9", "順番を逆にする(&V)", {"Ctrl+T"}},
      {Items, {}, "LMRows", "段の数（カメラの高さ）を設定(&H)...", {}},
      {Items, {}, "LM4", "左に90°回転(&L)", {"Ctrl+L"}},
      {Items, {}, "LM5", "右に90°回転(&R)", {"Ctrl+R"}},
      {Items, {}, "LM6", "モノクロ表示(&M)", {"Ctrl+X"}},
      {Items, {}, "LM7", "全表示(&A)", {}},
      {Items, {}, "LM8", "全解除(&U)", {}},
      {Work, {}, "WM7", "元に戻す(&Z)", {"Ctrl+Z"}},
      {Work, {}, "WMRedo", "元に戻した操作をやり直す(&Y)", {"Ctrl+Y", "Ctrl+Shift+Z"}},
      {Work, {}, "WM1", "画像ロック(&R)", {"Ctrl+I"}},
      {Work, {}, "WM2", "ボックス表示(&S)", {"Ctrl+K"}},
      {Work, {}, "WM3", "ボックスロック(&L)", {"Ctrl+B"}},
      {Work, {}, "WM4", "ガイド表示(&Y)", {"Ctrl+J"}},
      {Work, {}, "WM5", "ガイドロック(&E)", {"Ctrl+G"}},
      {Work, {}, "WM6", "全てのガイドを削除(&A)", {}},
      {Work, {}, "WMAutoAlign", "自動位置合わせ…", {"Ctrl+Shift+A"}},
      {Work, {}, "WMFitBox", "黒い余白が出ない最大範囲に合わせる", {}},
      {Work, {}, "WMHotspots", "ホットスポット(&T)...", {}},
      {Work, {}, "WMBackdrop", "背景(&B)...", {}},
      {Work, {}, "WMBackdropView", "背景の仕上がりを表示(&V)", {}},
      {Work, {}, "WMMaskEdge", "マスクの縁を表示(&K)", {}},
      {Work, {}, "WMMaskCheck", "背景のマスクを確認(&M)...", {}},
      {Work, {}, "WMReference", "この写真を比較の基準にする", {}},
      {Work, {}, "WMDifference", "基準との差分を表示", {"Ctrl+Shift+D"}},
      {Work, {}, "WMFlip", "基準と交互に表示（F キーを押している間も）", {}, "F"},
      {Work, {}, "WMSeam", "ループのつなぎ目を表示", {"Ctrl+Shift+L"}},
      {Work, {}, "WMNeighbours", "前後の写真だけ重ねる", {"Ctrl+Shift+N"}},
      {App, {}, "OM1", "HTMLプレビュー(&H)", {"Ctrl+H"}},
      {App, {}, "OM2", "簡易プレビュー(&P)", {"Ctrl+A"}},
      {App, {}, "OM8", "画像ファイル一括変換ツールの起動(&I)", {}},
      {Help, {}, "OM7", "サンプルプロジェクトを開く(&O)", {}},
      {Help, {}, "OM5", "ヘルプ(&H)", {"F1"}},
      {Help, {}, "OM4", "FlashPlayerダウンロードページへ(&D)", {}},
      {Help, {}, "OM3", "このアプリケーションについて...(&A)", {}},
  };
  return commands;
}

const TMenuCommand* FindMenuCommand(std::string_view name) {
  for (const TMenuCommand& c : MenuCommands())
    if (c.name == name) return &c;
  return nullptr;
}

std::string PlainCaption(std::string_view caption) {
  std::string out(caption);
  // The accelerator goes before the dots, because it can stand behind them: "について...(&A)" first
  // becomes "について..." and then "について". A bracket without "&", as in "(MP4/WebM)", stays.
  if (const size_t open = out.rfind("(&"); open != std::string::npos && out.find(')', open) != std::string::npos)
    out.erase(open, out.find(')', open) - open + 1);
  for (std::string_view dots : {"...", "…"})
    if (out.size() >= dots.size() && out.compare(out.size() - dots.size(), dots.size(), dots) == 0)
      out.erase(out.size() - dots.size());
  std::string plain;
  // Drops the marker and takes the character after it as it is: "A&&B" gives "A&B", "&Open" gives
  // "Open", and a lone "&" at the end stays.
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '&' && i + 1 < out.size()) ++i;  // "&&" is one "&"; "&X" marks X
    plain += out[i];
  }
  return plain;
}

std::string CommandHelpRows() {
  std::string rows;
  std::string_view lastMenu;
  for (const TMenuCommand& c : MenuCommands()) {
    std::string keys;
    // Alternatives are joined with "／", so the redo command shows Ctrl+Y／Ctrl+Shift+Z. A command
    // with neither a shortcut nor a held key leaves the cell empty.
    for (std::string_view s : c.shortcuts) keys += (keys.empty() ? "" : "／") + Keys(s);
    if (!c.heldKey.empty()) keys += (keys.empty() ? "" : "／") + Keys(c.heldKey) + "（押している間）";
    const std::string name = (c.submenu.empty() ? "" : Escaped(PlainCaption(c.submenu)) + " → ") + Escaped(PlainCaption(c.caption));
    // The menu's name appears only in the first row of its group; the rows after it get an empty
    // cell.
    rows += "<tr><td>" + (c.menu == lastMenu ? std::string() : Escaped(c.menu)) + "</td><td>" + name + "</td><td>" + keys +
            "</td></tr>\n";
    lastMenu = c.menu;
  }
  return rows;
}

std::string WithCommandRows(const std::string& page) {
  const std::string mark = "<!-- commands -->\n";
  // The mark includes its line feed, so the rows, which end in one themselves, take the place of
  // the whole line. Only the first mark is replaced.
  const size_t at = page.find(mark);
  if (at == std::string::npos) return {};
  return page.substr(0, at) + CommandHelpRows() + page.substr(at + mark.size());
}

}  // namespace kav

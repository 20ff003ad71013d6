#include <gtest/gtest.h>

#include <set>

#include "editor/MenuCommands.h"

namespace kav {

TEST(MenuCommands, CaptionsAsTheHelpWritesThem) {
  struct Row {
    const char* caption;
    const char* plain;
  };
  for (const Row& r : {Row{"上書き保存(&S)", "上書き保存"}, Row{"このアプリケーションについて...(&A)", "このアプリケーションについて"},
                       Row{"自動位置合わせ…", "自動位置合わせ"}, Row{"R&&D(&R)", "R&D"}, Row{"ガイド", "ガイド"}})
    EXPECT_EQ(PlainCaption(r.caption), r.plain) << r.caption;
}

// The help's list is the menu table: every command once, with every shortcut
// and the held key, so the help cannot fall behind the menus.
TEST(MenuCommands, TheHelpListsEveryCommandWithItsKeys) {
  const std::string rows = CommandHelpRows();
  std::set<std::string_view> names;
  for (const TMenuCommand& c : MenuCommands()) {
    EXPECT_TRUE(names.insert(c.name).second) << c.name << " twice";
    EXPECT_NE(rows.find(PlainCaption(c.caption)), std::string::npos) << c.name;
  }
  for (const char* expected :
       {"元に戻す</td><td><kbd>Ctrl</kbd>+<kbd>Z</kbd>",
        "元に戻した操作をやり直す</td><td><kbd>Ctrl</kbd>+<kbd>Y</kbd>／<kbd>Ctrl</kbd>+<kbd>Shift</kbd>+<kbd>Z</kbd>",
        "自動位置合わせ</td><td><kbd>Ctrl</kbd>+<kbd>Shift</kbd>+<kbd>A</kbd>", "黒い余白が出ない最大範囲に合わせる",
        "この写真を比較の基準にする", "<kbd>Ctrl</kbd>+<kbd>Shift</kbd>+<kbd>D</kbd>",
        "<kbd>Ctrl</kbd>+<kbd>Shift</kbd>+<kbd>L</kbd>", "<kbd>Ctrl</kbd>+<kbd>Shift</kbd>+<kbd>N</kbd>",
        "<kbd>F</kbd>（押している間）", "現在の選択アイテム → 上へ", "<td>(PC)データファイルを書き出し</td>"})
    EXPECT_NE(rows.find(expected), std::string::npos) << expected;
  EXPECT_EQ(rows.find("データデータ"), std::string::npos);
  EXPECT_EQ(WithCommandRows("<table>\n<!-- commands -->\n</table>"), "<table>\n" + rows + "</table>");
  EXPECT_EQ(WithCommandRows("<table></table>"), "");  // a page without its mark is no command list
}

}  // namespace kav

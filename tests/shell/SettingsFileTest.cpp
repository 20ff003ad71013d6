#include <gtest/gtest.h>

#include "editor/SettingsFile.h"

namespace kav {

TEST(Settings, WrittenAndReadBackKeepingOtherSections) {
  TIniFile ini = TIniFile::FromText("[links]\r\nproductPage=https://example.org/\r\n");
  const TWindowBounds main{10, 20, 810, 620};
  TTemplateChoices choices;
  choices.useHelp = false;
  choices.selectTheme = 2;
  WriteSettings(ini, &main, nullptr, choices);
  EXPECT_EQ(ini.ToText(),
            "[links]\r\nproductPage=https://example.org/\r\n"
            "[main]\r\nLeft=10\r\nTop=20\r\nRight=810\r\nBottom=620\r\n"
            "[template]\r\nafteropen=1\r\nusehelp=0\r\nSelectTheme=2\r\nSelectItem=-1\r\n");
  const TSettings back = ReadSettings(ini);
  EXPECT_EQ(back.main, main);
  EXPECT_EQ(back.templ, TWindowBounds{});
  EXPECT_EQ(back.choices, choices);

  // Maximised: the normal edges with the state, read back as written; back in
  // the normal state the flag is cleared, not left behind.
  TWindowBounds maximised = main;
  maximised.maximised = true;
  WriteSettings(ini, &maximised, nullptr, choices);
  EXPECT_EQ(ReadSettings(ini).main, maximised);
  WriteSettings(ini, &main, nullptr, choices);
  EXPECT_FALSE(ReadSettings(ini).main.maximised);

  // No main window given: the choices only.
  TIniFile fresh;
  WriteSettings(fresh, nullptr, &main, choices);
  EXPECT_FALSE(fresh.SectionExists("main"));
  EXPECT_FALSE(fresh.ValueExists("template", "Left"));
  EXPECT_TRUE(fresh.ValueExists("template", "usehelp"));
  EXPECT_EQ(ReadSettings(TIniFile{}).choices, TTemplateChoices{});  // defaults: true, true, 0, -1
}

TEST(Settings, StoredEdgesApplyOnlyWithTheirStartingEdge) {
  const TScreenRect now{50, 60, 650, 516};
  struct Case {
    TWindowBounds stored;
    TScreenRect expected;
  };
  const Case cases[] = {
      {{100, -1, 900, -1}, {100, 60, 800, 516}},  // no top: top and height stay
      {{-1, 30, 900, 530}, {50, 30, 650, 500}},   // a right without a left is not used
      {{-1, -1, -1, -1}, now},
      {{0, 0, 700, 500}, {0, 0, 700, 500}},
  };
  for (const Case& c : cases) EXPECT_EQ(ApplyBounds(now, c.stored), c.expected);
}

TEST(Settings, AWindowOffEveryScreenComesBackToTheNearest) {
  const std::vector<TScreenRect> screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    TScreenRect rect;
    TScreenRect expected;
  };
  const Case cases[] = {
      {{100, 100, 650, 516}, {100, 100, 650, 516}},      // on a screen: as stored
      {{3100, 900, 650, 516}, {3100, 900, 650, 516}},    // partly on the second screen: as stored
      {{5000, 200, 650, 516}, {2550, 200, 650, 516}},    // right of everything: the second screen
      {{-2000, -900, 650, 516}, {0, 0, 650, 516}},       // a display that was left of the first
      {{500, 3000, 650, 516}, {500, 564, 650, 516}},     // below the first
  };
  for (const Case& c : cases) EXPECT_EQ(KeepOnScreens(c.rect, screens), c.expected);
  EXPECT_EQ(KeepOnScreens({5000, 0, 10, 10}, {}), (TScreenRect{5000, 0, 10, 10}));
}

}  // namespace kav

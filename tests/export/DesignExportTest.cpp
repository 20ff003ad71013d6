#include "editor/export/DesignExport.h"

#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace kav {

namespace fs = std::filesystem;

namespace {

std::string Text(const fs::path& p) {
  const auto bytes = test::ReadBytes(p);
  return {bytes.begin(), bytes.end()};
}

// The lines end in a bare LF and the last has no line end, so the rewrite has to supply both. The
// fourth line holds two colours, which shows whether a replacement stops after the first match.
const std::string Script =
    "var themeColor = \"#2f6fb0\";\nvar bgcolor = \"#ffffff\";\nvar help = \"true\";\n"
    "// var themeColor = \"#abc\"; twice on a line: var bgcolor = \"#000\";\nrun();";

// A template folder: themes "Light" and "Preview", the preview folder, and designs.
fs::path MakeTemplate(const test::TempDir& dir) {
  const fs::path t = dir / "template";
  fs::create_directories(t / "preview");
  for (const char* design : {"Light/a", "Light/b", "Light/c", "Preview/x"}) {
    fs::create_directories(t / design / "sub");
    test::WriteText(t / design / "kavzoom.js", Script);
    test::WriteText(t / design / "kavzoom.html", "<p>page</p><div data-kavzoom></div>");
    test::WriteText(t / design / "prev.html", "preview");
    test::WriteText(t / design / "prev.jpg", "tile");
    test::WriteText(t / design / "sub" / "inner.txt", "not part of the page set");
  }
  fs::remove(t / "Light/c/prev.jpg");
  return t;
}

}  // namespace

TEST(DesignList, ThemesAndDesigns) {
  test::TempDir dir;
  const fs::path t = MakeTemplate(dir);
  // Only the folder named exactly "preview" is no theme.
  EXPECT_EQ(ListThemes(t), (std::vector<std::string>{"Light", "Preview"}));
  EXPECT_EQ(ListDesigns(t / "Light"), (std::vector<std::string>{"a", "b", "c"}));
  fs::path folder;
  std::string error;
  EXPECT_TRUE(FindDesign(t, "Preview", "x", folder, error)) << error;
  EXPECT_EQ(folder, t / "Preview" / "x");
  struct Case {
    std::string theme, design, says;
  };
  // Theme names are matched by exact case, and "preview" is refused although that folder exists.
  // Each message must name what was wrong, so part of its text is checked as well.
  for (const Case& c : {Case{"Light", "c", "no prev.jpg"}, Case{"light", "a", "no theme named 'light'"},
                        Case{"preview", "x", "no theme"}, Case{"Light", "z", "no design named 'z'"}}) {
    EXPECT_FALSE(FindDesign(t, c.theme, c.design, folder, error)) << c.theme << "/" << c.design;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

// The turntable's element takes the frames' shape, holds the poster and says
// whether the hint shows; nothing else of the page changes.
TEST(DesignExport, PagesTakeTheFramesShape) {
  struct Row {
    const char* page;
    TViewerElement shape;
    const char* written;
  };
  const Row rows[] = {
      {"<div data-kavzoom-thumbs></div><div class=\"v\" data-kavzoom data-src=\"kavdata.swf\"></div><i data-kavzoom></i>",
       {1200, 769, ""},
       "<div data-kavzoom-thumbs></div><div class=\"v\" data-kavzoom style=\"--kz-aspect: 1200 / 769; --kz-ratio: 1.5605\""
       " data-src=\"kavdata.swf\"></div><i data-kavzoom></i>"},
      // The poster goes inside the element, past a '>' in a quoted value.
      {"<div data-kavzoom title='a > b'><p>x</p></div>", {300, 200, "kavposter.jpg"},
       "<div data-kavzoom style=\"--kz-aspect: 300 / 200; --kz-ratio: 1.5000\" title='a > b'>"
       "<img class=\"kz-poster\" src=\"kavposter.jpg\" alt=\"\" style=\"display: block; width: 100%; height: 100%;"
       " object-fit: contain\"><p>x</p></div>"},
      {"<div data-kavzoom></div>", {0, 0, "kavposter.jpg"}, "<div data-kavzoom></div>"},  // unknown: as it was
      {"<div data-kavzoom></div>", {0, 0, "kavposter.jpg", false}, "<div data-kavzoom data-help=\"false\"></div>"},
      {"<i data-kavzoom>", {4, 2, "", false}, "<i data-kavzoom style=\"--kz-aspect: 4 / 2; --kz-ratio: 2.0000\""
                                               " data-help=\"false\">"},
      {"<p>no turntable</p>", {300, 200, "kavposter.jpg"}, "<p>no turntable</p>"},
  };
  for (const Row& r : rows) EXPECT_EQ(WithViewerElement(r.page, r.shape), r.written) << r.page;
}

TEST(DesignExport, CopiesThePageSetAndLeavesTheDesignAlone) {
  test::TempDir dir;
  const fs::path t = MakeTemplate(dir), out = dir / "出力 'x'";
  fs::create_directories(out);
  test::WriteText(out / "kavzoom.html", "an older, longer page that must be replaced whole");
  test::WriteText(out / "mine.txt", "the user's own file");
  std::string error;
  ASSERT_TRUE(CopyDesign(t / "Light" / "a", out, false, error)) << error;
  // The hint is off on the page; the script goes as it is.
  EXPECT_EQ(Text(out / "kavzoom.html"), "<p>page</p><div data-kavzoom data-help=\"false\"></div>");
  EXPECT_EQ(Text(out / "mine.txt"), "the user's own file");
  EXPECT_EQ(Text(out / "kavzoom.js"), Script);
  for (const char* absent : {"prev.jpg", "prev.html", "sub", "inner.txt"}) EXPECT_FALSE(fs::exists(out / absent));
  EXPECT_EQ(Text(t / "Light" / "a" / "kavzoom.js"), Script);

  // The design's own folder, under another spelling, is refused and stays whole.
  EXPECT_FALSE(CopyDesign(t / "Light" / "a", t / "Light" / "b" / ".." / "a", true, error));
  EXPECT_NE(error.find("design's own folder"), std::string::npos) << error;
  EXPECT_EQ(Text(t / "Light" / "a" / "kavzoom.js"), Script);
  EXPECT_TRUE(fs::exists(t / "Light" / "a" / "prev.jpg"));
  EXPECT_FALSE(CopyDesign(t / "Light" / "a", dir / "missing", true, error));
}

}  // namespace kav

namespace kav {

// The embed snippet is the page's viewer element whole (what is inside it
// too), without the design's class, sized by itself, and the script tag; a
// page without a viewer gives none.
TEST(DesignExport, TheEmbedSnippetIsTheViewerElementSizedByItself) {
  const std::string page =
      "<body><div class=\"wrap\"><div class=\"card-stage\" data-kavzoom style=\"--kz-aspect: 3 / 2\" "
      "data-src=\"kavdata.swf\"><div class=\"inner\"><img class=\"kz-poster\" src=\"kavposter.jpg\"></div></div>"
      "<p>after</p></div><script src=\"kavzoom.js\"></script></body>";
  const std::string snippet = EmbedSnippet(page);
  EXPECT_NE(snippet.find("<div data-kavzoom style=\"width: 100%; aspect-ratio: var(--kz-aspect, 4 / 3); --kz-aspect: 3 / 2\" "
                         "data-src=\"kavdata.swf\"><div class=\"inner\"><img class=\"kz-poster\" src=\"kavposter.jpg\"></div></div>\n"),
            std::string::npos)
      << snippet;
  EXPECT_EQ(snippet.find("card-stage"), std::string::npos);
  EXPECT_EQ(snippet.find("after"), std::string::npos);
  EXPECT_NE(snippet.find("<script src=\"kavzoom.js\" defer></script>"), std::string::npos);
  EXPECT_EQ(EmbedSnippet("<div data-kavzoom-note>no viewer</div>"), "");
  EXPECT_NE(EmbedSnippet("<div data-kavzoom>x</div>").find("<div style=\"width: 100%; aspect-ratio: 4 / 3\" data-kavzoom>x</div>"),
            std::string::npos);
}

}  // namespace kav

namespace kav {

// A page set of picture frames: its page reads their description in place of
// the data file, and its head asks for the description and the first frame.
TEST(DesignExport, APageOfPictureFramesReadsAndPreloadsThem) {
  const std::string page =
      "<head><link rel=\"preload\" href=\"kavdata.swf\" as=\"fetch\" crossorigin></head>"
      "<body><div data-kavzoom data-src=\"kavdata.swf\"></div></body>";
  TViewerElement element{300, 200, {}, true, "kavframes.txt", "f000.webp"};
  const std::string out = WithViewerElement(page, element);
  EXPECT_NE(out.find("data-src=\"kavframes.txt\""), std::string::npos) << out;
  EXPECT_EQ(out.find("kavdata.swf"), std::string::npos) << out;
  EXPECT_NE(out.find("<link rel=\"preload\" href=\"kavframes.txt\" as=\"fetch\" crossorigin>\n"
                     "<link rel=\"preload\" href=\"f000.webp\" as=\"fetch\" crossorigin>"),
            std::string::npos)
      << out;
}

}  // namespace kav

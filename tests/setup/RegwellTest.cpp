/*
 * Checks how the setup helper removes settings and registers the project file type for one user.
 * Most tests call RunRegwell on a made-up machine in a temporary folder and look at which files
 * exist afterwards and what they hold. Others compare the generated texts with the packaged file
 * and the desktop entry rules. Where the built programs are available, they are started through
 * the shell as well.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/appUtil.h"
#include "setup/RegwellCore.h"
#include "support/TestSupport.h"

namespace kav {

namespace fs = std::filesystem;

namespace {

std::string Text(const fs::path& p) {
  const auto bytes = test::ReadBytes(p);
  return std::string(bytes.begin(), bytes.end());
}

// A user account in a temporary folder, with a settings file and a first-run marker but no editor.
// Tests that need the editor call WithEditor before RunRegwell.
struct Machine {
  test::TempDir dir;
  TRegwellPlaces places;
  // The environment variable holds for the whole process, so each Machine points it at its own
  // folder first. Only then are the settings and marker paths asked for and written.
  Machine() {
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    places = {dir / "program", dir / "data", dir / "config"};
    fs::create_directories(places.programFolder);
    test::WriteText(GetSettingsPath(), "[main]\r\nLeft=1\r\n");
    test::WriteText(GetFirstRunMarkerPath(), "install\r\n");
  }
  // A file of this name in the program folder is enough to count as the editor; it is not started
  // here.
  void WithEditor() { test::WriteText(places.programFolder / "kavelin", "#!/bin/sh\n"); }
  fs::path Desktop() const { return places.dataHome / "applications" / "kavelin.desktop"; }
  fs::path Mime() const { return places.dataHome / "mime" / "packages" / "kavelin.xml"; }
};

}  // namespace

TEST(Regwell, WithoutTheEditorOnlyTheSettingsGo) {
  Machine m;
  std::string error;
  EXPECT_EQ(RunRegwell({}, m.places, error), TRegwellOutcome::EditorMissing);
  EXPECT_FALSE(fs::exists(GetSettingsPath()));
  // The marker stays whenever nothing was registered. Only a run that ends in Registered takes it
  // away.
  EXPECT_TRUE(fs::exists(GetFirstRunMarkerPath()));
  EXPECT_FALSE(fs::exists(m.places.dataHome));
}

TEST(Regwell, LiteRegistersNothingButOnlyExactly) {
  Machine m;
  m.WithEditor();
  std::string error;
  EXPECT_EQ(RunRegwell({"-lite"}, m.places, error), TRegwellOutcome::LiteOnly);
  EXPECT_FALSE(fs::exists(GetSettingsPath()));
  EXPECT_TRUE(fs::exists(GetFirstRunMarkerPath()));
  EXPECT_FALSE(fs::exists(m.Desktop()));
  // The settings went in the first run, so this one also shows that registering works without
  // them.
  EXPECT_EQ(RunRegwell({"-LITE"}, m.places, error), TRegwellOutcome::Registered);  // case matters
  EXPECT_TRUE(fs::exists(m.Desktop()));
  EXPECT_FALSE(fs::exists(GetFirstRunMarkerPath()));
}

TEST(Regwell, RegistersTheTypeForThisUserTheSameEachTime) {
  Machine m;
  m.WithEditor();
  // The list already has another program for the project type. That line has to be replaced where
  // it stands, while the other types and the second section stay as they are.
  test::WriteText(m.places.configHome / "mimeapps.list",
                  "[Default Applications]\ntext/plain=gedit.desktop\napplication/x-kavelin-project=old.desktop\n"
                  "[Added Associations]\nimage/png=gimp.desktop;\n");
  std::string error;
  ASSERT_EQ(RunRegwell({}, m.places, error), TRegwellOutcome::Registered) << error;
  const std::string desktop = Text(m.Desktop());
  EXPECT_NE(desktop.find("Exec=\"" + (m.places.programFolder / "kavelin").string() + "\" %f\n"), std::string::npos);
  EXPECT_NE(desktop.find("MimeType=application/x-kavelin-project;\n"), std::string::npos);
  EXPECT_NE(desktop.find("Name[ja]=カベリン\n"), std::string::npos);
  EXPECT_NE(Text(m.Mime()).find("<glob pattern=\"*.kvj\"/>"), std::string::npos);
  const std::string list = Text(m.places.configHome / "mimeapps.list");
  EXPECT_EQ(list,
            "[Default Applications]\ntext/plain=gedit.desktop\napplication/x-kavelin-project=kavelin.desktop\n"
            "[Added Associations]\nimage/png=gimp.desktop;\n");
  // A second run must not add a second line or change a byte.
  ASSERT_EQ(RunRegwell({}, m.places, error), TRegwellOutcome::Registered);
  EXPECT_EQ(Text(m.Desktop()), desktop);
  EXPECT_EQ(Text(m.places.configHome / "mimeapps.list"), list);
}

TEST(Regwell, AFolderThatCannotBeWrittenIsAFailure) {
  Machine m;
  m.WithEditor();
  fs::create_directories(m.places.dataHome);
  // A plain file in the place of the folder stops even an administrator from creating it, which
  // mere permission bits would not.
  test::WriteText(m.places.dataHome / "applications", "a file where the folder belongs");
  std::string error;
  EXPECT_EQ(RunRegwell({}, m.places, error), TRegwellOutcome::Failed);
  EXPECT_NE(error.find("applications"), std::string::npos);
}

TEST(Regwell, ThePackageInstallsTheSameFileType) {
  // The text exists twice, in the code and in the package. Whoever changes one has to change the
  // other to the same bytes.
  EXPECT_EQ(Text(fs::path(KAV_SOURCE_DIR) / "packaging" / "kavelin.xml"), KavelinMimePackage());
}

// The Exec line follows the desktop entry rules for any folder: the desktop
// starts the editor, and the entry passes the desktop's own check.
TEST(Regwell, DesktopEntryQuotesTheEditorsPath) {
  struct Row {
    std::string path;
    std::string exec;
  };
  // Two rounds of escaping apply. Inside the quotes of Exec a backslash goes before a quote,
  // dollar sign, backtick or backslash; then each backslash is doubled because the value is a
  // string. So one quote gets two backslashes before it, and one backslash becomes four. A percent
  // sign is doubled, as a single one would start a field code such as %f.
  const Row rows[] = {
      {"/opt/my \"apps\"/$x/kavelin", "Exec=\"/opt/my \\\\\"apps\\\\\"/\\\\$x/kavelin\" %f\n"},
      {"/opt/100% off/kavelin", "Exec=\"/opt/100%% off/kavelin\" %f\n"},
      {"/opt/a\\b/`x`/kavelin", "Exec=\"/opt/a\\\\\\\\b/\\\\`x\\\\`/kavelin\" %f\n"},
      {"/opt/写真 $(rm)/kavelin", "Exec=\"/opt/写真 \\\\$(rm)/kavelin\" %f\n"},
  };
  test::TempDir dir;
  for (const Row& row : rows) {
    const std::string entry = KavelinDesktopEntry(row.path);
    EXPECT_NE(entry.find(row.exec), std::string::npos) << entry;
    // Where the validator is not installed, the Exec line has still been checked and the loop goes
    // on to the next row.
    if (std::system("command -v desktop-file-validate >/dev/null") != 0) continue;
    test::WriteText(dir / "kavelin.desktop", entry);
    // The output of the validator goes to the error stream, where it can be read beside the failed
    // test.
    EXPECT_EQ(std::system(("desktop-file-validate '" + (dir / "kavelin.desktop").string() + "' >&2").c_str()), 0)
        << row.path;
  }
}

#ifdef KAV_PROGRAM_DIR
// Without a display (an installer's shell, a server) the helpers do their work
// and say it in text instead of aborting.
TEST(Regwell, TheHelpersWorkWithoutADisplay) {
  test::TempDir dir;
  // Taking away the display variables imitates a plain shell. The two folders are moved into the
  // temporary one, so the run leaves the real account of the user alone.
  const std::string env = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_DATA_HOME='" +
                          (dir / "data").string() + "' XDG_CONFIG_HOME='" + (dir / "config").string() + "' ";
  const std::string programs = KAV_PROGRAM_DIR;
  EXPECT_EQ(std::system((env + "'" + programs + "/regwell' > '" + (dir / "out.txt").string() + "'").c_str()), 0);
  EXPECT_NE(Text(dir / "out.txt").find("registered"), std::string::npos);
  // The test never creates the data folder, so it can only have come from the helper.
  EXPECT_TRUE(fs::exists(dir / "data" / "applications"));
  // This helper has to end with status 0 whether or not there are samples; its text is only
  // checked when the folder exists.
  EXPECT_EQ(std::system((env + "'" + programs + "/folderpop' > '" + (dir / "pop.txt").string() + "'").c_str()), 0);
  // The samples are rendered in optimised builds only.
  if (fs::is_directory(programs + "/samples")) {
    EXPECT_NE(Text(dir / "pop.txt").find("samples"), std::string::npos);
  }
}

// Every program says its version, without a display or any other work.
TEST(Programs, AnswerVersion) {
  test::TempDir dir;
  for (const char* program : {"kavelin", "pixlotte", "kavelin-cli", "jpeg2swf", "swfcombine", "regwell", "folderpop"}) {
    const fs::path out = dir / (std::string(program) + ".txt");
    EXPECT_EQ(std::system(("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" + std::string(KAV_PROGRAM_DIR) +
                           "/" + program + "' --version > '" + out.string() + "'")
                              .c_str()),
              0)
        << program;
    // The whole output is compared, so a warning or an extra line on standard output fails the
    // test too.
    EXPECT_EQ(Text(out), std::string(program) + " " + ProgramVersion() + "\n");
  }
}
#endif

}  // namespace kav

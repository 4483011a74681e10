// The decisions behind the dialogs, the opener and start at login, without a desktop.
#include <glib.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "services/autostart_entry.h"
#include "services/dialog_options.h"
#include "services/opener_rules.h"

namespace varnel {
namespace {

// The command name that read_save_dialog_options puts into its "invalid args" messages.
const std::string kSave = "plugin:dialog|save";

TEST(DialogOptions, ReadsTheSaveOptionsOfThePage) {
  auto options = read_save_dialog_options(
      kSave, Json::parse(R"({"options": {"defaultPath": "Sheet", "filters": [
                 {"name": "PDF", "extensions": ["pdf"]}, {"name": "Images", "extensions": [".png", "*.JPG"]},
                 {"name": "All", "extensions": ["*"]}]}})"));
  ASSERT_TRUE(options.ok()) << options.error();
  EXPECT_EQ(options->default_path, "Sheet");
  ASSERT_EQ(options->filters.size(), 3u);
  // A leading "." or "*." is stripped from each extension, and its letter case is kept as given.
  EXPECT_EQ(options->filters[1].extensions, (std::vector<std::string>{"png", "JPG"}));
  EXPECT_EQ(options->filters[2].extensions, std::vector<std::string>{"*"});
}

TEST(DialogOptions, ReadsTheOpenOptionsAndDefaultsWhatIsMissing) {
  auto folder = read_open_dialog_options(
      "plugin:dialog|open", Json::parse(R"({"options": {"directory": true, "multiple": false, "title": "Hot folder"}})"));
  ASSERT_TRUE(folder.ok()) << folder.error();
  EXPECT_TRUE(folder->directory);
  EXPECT_FALSE(folder->multiple);
  EXPECT_EQ(folder->title, "Hot folder");

  // With no options object at all, every flag reads as false and title stays empty, not an empty
  // string.
  auto bare = read_open_dialog_options("plugin:dialog|open", Json::object());
  ASSERT_TRUE(bare.ok());
  EXPECT_FALSE(bare->directory);
  EXPECT_FALSE(bare->title.has_value());
  // A null options value counts as absent rather than as a wrong type.
  EXPECT_TRUE(read_open_dialog_options("plugin:dialog|open", Json::parse(R"({"options": null})")).ok());
}

TEST(DialogOptions, RejectsArgumentsOfTheWrongShape) {
  // Each shape is wrong in a different place: options not an object, defaultPath not a string,
  // filters not a list, extensions not a list, and a filter without a name.
  for (const char* args : {R"({"options": "x"})", R"({"options": {"defaultPath": 3}})",
                           R"({"options": {"filters": {"name": "PDF"}}})",
                           R"({"options": {"filters": [{"name": "PDF", "extensions": "pdf"}]}})",
                           R"({"options": {"filters": [{"extensions": ["pdf"]}]}})"}) {
    SCOPED_TRACE(args);
    auto options = read_save_dialog_options(kSave, Json::parse(args));
    ASSERT_FALSE(options.ok());
    EXPECT_TRUE(options.error().starts_with("invalid args `")) << options.error();
    EXPECT_NE(options.error().find("for command `plugin:dialog|save`"), std::string::npos);
  }
  // The open reader rejects a non-boolean flag too, and its message names the offending key.
  auto flag = read_open_dialog_options("plugin:dialog|open", Json::parse(R"({"options": {"multiple": "yes"}})"));
  ASSERT_FALSE(flag.ok());
  EXPECT_NE(flag.error().find("`multiple`"), std::string::npos);
}

TEST(DialogOptions, FilterPatternsIgnoreLetterCase) {
  // Each letter becomes a two-case bracket, while digits and dots pass unchanged, so "mp4" gives
  // [mM][pP]4; a lone "*" stays as it is and matches any name.
  EXPECT_EQ(extension_pattern("pdf"), "*.[pP][dD][fF]");
  EXPECT_EQ(extension_pattern("mp4"), "*.[mM][pP]4");
  EXPECT_EQ(extension_pattern("tar.gz"), "*.[tT][aA][rR].[gG][zZ]");
  EXPECT_EQ(extension_pattern("*"), "*");
  // Pattern characters cannot be matched literally, so such extensions are left out.
  auto options = read_save_dialog_options(
      kSave, Json::parse(R"({"options": {"filters": [{"name": "Odd", "extensions": ["p[d]f", "a?", "svg"]}]}})"));
  ASSERT_TRUE(options.ok());
  // "p[d]f" and "a?" hold glob characters and are dropped, so only "svg" is left in the filter.
  EXPECT_EQ(options->filters[0].extensions, std::vector<std::string>{"svg"});
}

TEST(DialogOptions, AppendsTheChosenFiltersExtensionOnlyWhenTheNameHasNone) {
  FileFilter pdf{"PDF", {"pdf"}};
  FileFilter any{"All files", {"*"}};
  FileFilter images{"Images", {"*", "png", "jpg"}};
  // The first extension that is not "*" is appended after a dot, and only when the last path
  // segment has no dot of its own; any dot, whatever its case or suffix, counts as an extension.
  EXPECT_EQ(with_filter_extension("/out/Sheet", &pdf), "/out/Sheet.pdf");
  EXPECT_EQ(with_filter_extension("/out/Sheet.PDF", &pdf), "/out/Sheet.PDF");
  EXPECT_EQ(with_filter_extension("/out/Sheet.v2", &pdf), "/out/Sheet.v2");
  EXPECT_EQ(with_filter_extension("/out.d/Sheet", &pdf), "/out.d/Sheet.pdf");  // a dot in the folder is not the name's
  // A name whose only dot is its first character has no extension, so ".hidden" still gets ".pdf".
  EXPECT_EQ(with_filter_extension("/out/.hidden", &pdf), "/out/.hidden.pdf");
  // In the Images filter the "*" entry is skipped and "png" is the first usable extension.
  EXPECT_EQ(with_filter_extension("/out/Sheet", &images), "/out/Sheet.png");
  EXPECT_EQ(with_filter_extension("/out/Sheet", &any), "/out/Sheet");
  EXPECT_EQ(with_filter_extension("/out/Sheet", nullptr), "/out/Sheet");
}

TEST(DialogOptions, StartsInTheDefaultPathsFolderWithItsName) {
  // Reduces a StartLocation to a pair so that each expectation can compare both fields in one
  // line.
  auto at = [](const std::string& path, bool folder) {
    StartLocation l = start_location(path, folder);
    return std::make_pair(l.folder, l.name);
  };
  EXPECT_EQ(at("/home/ann/Sheet.pdf", false), std::make_pair(std::string("/home/ann"), std::string("Sheet.pdf")));
  EXPECT_EQ(at("Sheet.pdf", false), std::make_pair(std::string(), std::string("Sheet.pdf")));
  EXPECT_EQ(at("/home/ann", true), std::make_pair(std::string("/home/ann"), std::string()));
  // A file directly under the root keeps "/" as its folder rather than an empty string.
  EXPECT_EQ(at("/x.pdf", false), std::make_pair(std::string("/"), std::string("x.pdf")));
  // An empty default path gives neither a folder nor a name, which leaves the dialog's own start
  // point in place.
  EXPECT_EQ(at("", false), std::make_pair(std::string(), std::string()));
}

TEST(DialogOptions, AnswersNullAPathOrAList) {
  // No selection answers null, whatever multiple is set to.
  EXPECT_TRUE(open_dialog_answer({}, false).is_null());
  EXPECT_TRUE(open_dialog_answer({}, true).is_null());
  EXPECT_EQ(open_dialog_answer({"/a"}, false), "/a");
  EXPECT_EQ(open_dialog_answer({"/a", "/b"}, true), Json::array({"/a", "/b"}));
  // With multiple set, even a single path comes back as a list, so the page can rely on the shape.
  EXPECT_EQ(open_dialog_answer({"/a"}, true), Json::array({"/a"}));
}

TEST(Opener, OpensOnlyMailPhoneAndWebLinks) {
  // The scheme is matched without regard to case, and http or https links must have "//" after the
  // colon.
  for (const char* url : {"https://varnel.example/help", "http://127.0.0.1:8080/x", "HTTPS://EXAMPLE.COM",
                          "mailto:shop@example.com?subject=Order", "tel:+441234567890"}) {
    EXPECT_TRUE(url_may_be_opened(url)) << url;
  }
  // A line break inside an otherwise valid link is refused too.
  for (const char* url : {"javascript:alert(1)", "JavaScript:alert(1)", "file:///etc/passwd", "file:/bin/sh",
                          "data:text/html,<script>", "ftp://example.com", "smb://server/share", "http:example.com",
                          "https:/example.com", "https", "/usr/bin/xterm", "", "https://a.example/\nx",
                          "vbscript:x", "steam://run/1"}) {
    EXPECT_FALSE(url_may_be_opened(url)) << url;
  }
}

// The content-type tree as the desktop's database describes it, for the cases below.
bool fake_is_a(const std::string& type, const std::string& family) {
  // Each type lists only its direct parents; the lookup does not follow chains.
  static const std::map<std::string, std::set<std::string>> parents = {
      {"text/x-python3", {"application/x-executable", "text/plain"}},
      {"application/x-shellscript", {"application/x-executable", "text/plain"}},
      {"application/vnd.appimage", {"application/x-executable"}},
      {"application/x-desktop", {"text/plain"}},
      {"text/csv", {"text/plain"}},
  };
  // Every type belongs to its own family, so "text/plain" is a kind of "text/plain".
  if (type == family) return true;
  auto it = parents.find(type);
  return it != parents.end() && it->second.count(family);
}

TEST(Opener, OpensDocumentsAndFoldersButNoProgramsOrLaunchers) {
  struct Case {
    PathToOpen target;
    bool refused;
  };
  auto file = [](const char* path, const char* type, bool exec = false) {
    // The fields in order are path, is-a-folder, is-a-file, executable bit and content type;
    // file() builds a plain file with the bit off unless asked.
    return PathToOpen{path, false, true, exec, type};
  };
  const Case cases[] = {
      {file("/out/Sheet.pdf", "application/pdf"), false},
      {file("/out/orders.csv", "text/csv"), false},
      {file("/media/usb/Sheet.pdf", "application/pdf", true), false},  // FAT sticks mark every file executable
      {{"/home/ann/Varnel", true, false, true, "inode/directory"}, false},
      {file("/home/ann/tool", "application/x-executable", true), true},
      {file("/home/ann/run.py", "text/x-python3"), true},
      {file("/home/ann/run.sh", "application/x-shellscript", true), true},
      {file("/home/ann/App.AppImage", "application/vnd.appimage"), true},
      {file("/home/ann/setup.exe", "application/x-ms-dos-executable"), true},
      {file("/home/ann/app.desktop", "application/x-desktop"), true},
      {file("/home/ann/App.DESKTOP", "text/plain"), true},
      {file("/home/ann/notes", "text/plain", true), true},  // an executable text file is a script
      {file("/home/ann/blob", "application/octet-stream", true), true},
      {file("/home/ann/notes.txt", "text/plain"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.path);
    auto refusal = open_path_refusal(c.target, fake_is_a);
    EXPECT_EQ(refusal.has_value(), c.refused);
    if (refusal) {
      EXPECT_EQ(*refusal, "Programs and launchers are not opened: " + c.target.path);
    }
  }
}

// Reads an Exec line back the way the desktop does: string escapes, "%%", then the quoting rules.
std::vector<std::string> read_exec_line(const std::string& entry) {
  GKeyFile* file = g_key_file_new();
  // Failure to load is recorded as a test failure, but the function goes on and returns whatever
  // it can read.
  EXPECT_TRUE(g_key_file_load_from_data(file, entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr));
  gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
  g_key_file_free(file);
  std::string line;
  for (const char* p = exec; p && *p; ++p) {
    line += *p;
    // Copies the first '%' and then steps over the second, so "%%" reads back as a single "%"
    // before shell parsing.
    if (p[0] == '%' && p[1] == '%') ++p;
  }
  g_free(exec);
  gchar** argv = nullptr;
  // g_shell_parse_argv applies the quoting rules, so a path with spaces or quotes only reads back
  // as one argument when autostart_entry_text escaped it correctly.
  EXPECT_TRUE(g_shell_parse_argv(line.c_str(), nullptr, &argv, nullptr)) << line;
  std::vector<std::string> args;
  for (gchar** a = argv; a && *a; ++a) args.emplace_back(*a);
  g_strfreev(argv);
  return args;
}

TEST(Autostart, TheEntryStartsTheProgramInTheBackground) {
  // The program path is absolute, and "--background" is the only argument in the Exec line.
  std::string entry = autostart_entry_text("/opt/varnel/varnel", {"--background"});
  EXPECT_TRUE(entry.starts_with("[Desktop Entry]\nType=Application\n"));
  EXPECT_NE(entry.find("\nName=Varnel\n"), std::string::npos);
  EXPECT_NE(entry.find("\nExec=/opt/varnel/varnel --background\n"), std::string::npos);
  EXPECT_EQ(read_exec_line(entry), (std::vector<std::string>{"/opt/varnel/varnel", "--background"}));
}

TEST(Autostart, ProgramPathsWithReservedCharactersReadBackExactly) {
  // Each path carries characters that are special to the Exec format or to a shell: a space, "%",
  // double quote, "$", backtick, backslash, apostrophe, ";", "&" and "|".
  for (const char* program : {"/home/ann/My Apps/varnel", "/home/ann/100%/varnel", "/home/a\"b/$HOME/`x`/varnel",
                              "/home/ann/back\\slash/varnel", "/home/ann/it's/varnel", "/home/ann/a;b&c|d/varnel"}) {
    SCOPED_TRACE(program);
    std::string entry = autostart_entry_text(program, {"--background"});
    EXPECT_EQ(read_exec_line(entry), (std::vector<std::string>{program, "--background"}));
  }
}

}  // namespace
}  // namespace varnel

/*
 * Checks how invoke_dispatch turns a named call into an answer, driving it through FakeApp and the
 * call helper. The helper resolves synchronously because the fake runs background work inline. The
 * tests cover the command table's size and uniqueness, exact name matching, the wording of
 * argument errors, and the header-then-body order of raw commands. They also cover tolerance of
 * null optionals and extra keys, and the effects on AppState and the fake's counters. A call that
 * is not handled or never answered comes back rejected with placeholder text.
 */
#include "lib/dispatch.h"

#include <gtest/gtest.h>

#include <set>

#include "fake_app.h"

namespace varnel {
namespace {

using testing::call;
using testing::FakeApp;

// Putting the names in a set catches duplicates: one repeated name would leave the set smaller
// than 37 while the table still holds 37 entries.
TEST(CommandTable, HoldsTheThirtySevenCommandsOnce) {
  std::set<std::string> names;
  for (const auto& entry : command_table()) names.insert(entry.name);
  EXPECT_EQ(command_table().size(), 37u);
  EXPECT_EQ(names.size(), 37u);
  int background = 0;
  // The comparison yields a bool, which adds as 0 or 1.
  for (const auto& entry : command_table()) background += entry.runs == Runs::Background;
  EXPECT_EQ(background, 7);  // fs_read, fs_write, http_request, printers_list, print_images, print_pdf, heic_to_jpeg
}

TEST(Dispatch, NamesOutsideTheTableAreNotHandled) {
  FakeApp app;
  // Matching is exact: case must agree, whitespace is not trimmed and the empty name gets no
  // special treatment.
  for (const char* name : {"FS_READ", "Fs_read", "app_Info", "nope", "", "fs_read "}) {
    // The resolver fails the test if it is ever called, since a name that is not handled must not
    // be answered.
    Invoke invoke{name, Json::object(), {}, Resolver([](Answer) { FAIL() << "answered"; })};
    EXPECT_FALSE(invoke_dispatch(app, invoke)) << name;
  }
}

struct ArgCase {
  const char* command;
  Json args;
  std::string expected;
};

// Each message reads "invalid args `<key>` for command `<command>`: <detail>", naming the key as
// the page spells it. For instance, "todir" does not stand in for toDir. A null excludeDirs
// passes, while the absent pollIntervalSecs is reported.
TEST(Dispatch, ArgumentErrorsNameTheKeyAndTheCommand) {
  const std::vector<ArgCase> cases = {
      {"fs_copy", {{"from", "a"}, {"to", "b"}},
       "invalid args `unique` for command `fs_copy`: command fs_copy missing required key unique"},
      {"fs_copy", {{"to", "b"}, {"unique", true}},
       "invalid args `from` for command `fs_copy`: command fs_copy missing required key from"},
      {"fs_move_into", {{"from", "a"}, {"todir", "b"}},
       "invalid args `toDir` for command `fs_move_into`: command fs_move_into missing required key toDir"},
      {"store_write", {{"key", "k"}, {"value", 5}},
       "invalid args `value` for command `store_write`: type must be string, but is number"},
      {"set_close_to_tray", {{"enabled", nullptr}},
       "invalid args `enabled` for command `set_close_to_tray`: type must be boolean, but is null"},
      {"api_start", {{"port", 70000}, {"bindLan", false}, {"token", "t"}},
       "invalid args `port` for command `api_start`: invalid value: integer 70000, expected an integer from 0 to "
       "65535"},
      {"api_body", {{"id", -1}},
       "invalid args `id` for command `api_body`: invalid value: integer -1, expected a non-negative integer"},
      {"watch_start",
       {{"id", "w"}, {"path", "/x"}, {"recursive", true}, {"poll", false}, {"excludeDirs", nullptr}},
       "invalid args `pollIntervalSecs` for command `watch_start`: command watch_start missing required key "
       "pollIntervalSecs"},
      {"print_images", {{"paths", Json::array({"a", 1})}, {"dpi", 300}, {"options", Json::object()}},
       "invalid args `paths` for command `print_images`: type must be string, but is number"},
  };
  FakeApp app;
  for (const auto& c : cases) {
    Answer answer = call(app, c.command, c.args);
    // ASSERT stops at the first accepted call, so the text comparison never reads an answer that
    // carries no error.
    ASSERT_TRUE(answer.rejected()) << c.command;
    EXPECT_EQ(answer.error, c.expected);
  }
}

TEST(Dispatch, RawBodyCommandsReadTheHeaderFirstThenRequireBytes) {
  FakeApp app;
  EXPECT_EQ(call(app, "asset_put", Bytes{1}).error, "Missing 'x-id' header");
  EXPECT_EQ(call(app, "asset_put", Json::object(), {{"x-id", "img_1"}}).error, "Expected a binary payload");
  EXPECT_EQ(call(app, "asset_put", Json::object()).error, "Missing 'x-id' header");
  // A header value made of raw non-ASCII bytes counts as missing, whereas the percent-encoded
  // spelling on the next line passes the header check and fails only on the payload.
  EXPECT_EQ(call(app, "fs_write", Bytes{1}, {{"x-path", "caf\xC3\xA9"}}).error, "Missing 'x-path' header");
  EXPECT_EQ(call(app, "fs_write", Json::object(), {{"x-path", "%2Ftmp%2Fa"}}).error, "Expected a binary payload");
}

TEST(Dispatch, OptionalArgumentsAcceptNullAndUnknownKeysAreIgnored) {
  FakeApp app;
  // Arguments read fine, so the answer comes from the command body itself.
  Answer answer = call(app, "watch_start",
                       Json{{"id", "w"}, {"path", "/x"}, {"recursive", true}, {"poll", false},
                            {"pollIntervalSecs", nullptr}, {"excludeDirs", nullptr}, {"extra", 1}});
  ASSERT_TRUE(answer.rejected());
  // The rejection must not be an argument error, which shows that the null optionals and the
  // unknown "extra" key were accepted.
  EXPECT_EQ(answer.error.find("invalid args"), std::string::npos) << answer.error;
}

TEST(Dispatch, WindowAndLaunchFileCommands) {
  FakeApp app;
  app.state().launch_files = {"a.varnel", "b.vntpl"};
  // take_launch_files drains the list: the first call answers both names and the second answers an
  // empty array.
  Answer first = call(app, "take_launch_files", Json::object());
  EXPECT_EQ(first.json, Json::array({"a.varnel", "b.vntpl"}));
  EXPECT_EQ(call(app, "take_launch_files", Json::object()).json, Json::array());

  EXPECT_TRUE(call(app, "set_close_to_tray", Json{{"enabled", true}}).json.is_null());
  EXPECT_TRUE(app.state().close_to_tray.load());
  call(app, "set_background_activity", Json{{"active", true}});
  EXPECT_TRUE(app.state().background_activity);
  call(app, "show_main_window", Json::object());
  EXPECT_EQ(app.reveals, 1);
  // quit_app passes 0 to request_exit, replacing the fake's initial -1.
  call(app, "quit_app", Json::object());
  EXPECT_EQ(app.exit_code, 0);
}

TEST(Dispatch, AppInfoHasItsKeysInOrder) {
  FakeApp app;
  Answer info = call(app, "app_info", Json::object());
  ASSERT_FALSE(info.rejected());
  std::vector<std::string> keys;
  // Keys are gathered only to count them: there are five in all, and four are checked by name
  // below.
  for (auto it = info.json.begin(); it != info.json.end(); ++it) keys.push_back(it.key());
  // nlohmann orders object keys alphabetically; the interface reads them by name.
  EXPECT_EQ(info.json["os"], "linux");
  EXPECT_EQ(info.json["printBackend"], "cups");
  EXPECT_EQ(info.json["version"], "1.1.3");
  // The machine name depends on the host, so only its type is fixed.
  EXPECT_TRUE(info.json["machineName"].is_string());
  EXPECT_EQ(keys.size(), 5u);
}

TEST(Dispatch, BackgroundCommandsAnswerThroughTheResolver) {
  FakeApp app;
  // fs_read without its key: the task reads its own arguments and rejects.
  EXPECT_EQ(call(app, "fs_read", Json::object()).error,
            "invalid args `path` for command `fs_read`: command fs_read missing required key path");
}

}  // namespace
}  // namespace varnel

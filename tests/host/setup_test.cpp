/*
 * Tests startup, second launches, window closing, the tray and machine names against FakeApp.
 * FakeApp counts hides, reveals and started ticks, records emitted events, keeps the built tray
 * and the app state, and can be told to make the tray fail. setup_app reads the command line,
 * builds the tray, queues launch files and can hide the window. take_launch_files hands the queue
 * out once.
 */
#include "lib/setup.h"

#include <gtest/gtest.h>

#include "fake_app.h"
#include "lib/machine_name.h"

namespace varnel {
namespace {

using testing::FakeApp;

// Only names ending in .varnel or .vntpl, in any case, are kept, in order. The first argument is
// the program and is skipped. Anything starting with "-" is dropped even with a matching ending,
// while ".varnel" alone counts.
TEST(LaunchFiles, KeepsProjectAndTemplateFilesInOrder) {
  using List = std::vector<std::string>;
  EXPECT_EQ(launch_files_from_args({"varnel", "-v", "notes.txt", "a.vntpl"}), List{"a.vntpl"});
  EXPECT_EQ(launch_files_from_args({"varnel", "--background", "/x/Order.VARNEL", "b.Vntpl"}),
            (List{"/x/Order.VARNEL", "b.Vntpl"}));
  EXPECT_EQ(launch_files_from_args({"c.varnel"}), List{});  // the program itself is skipped
  EXPECT_EQ(launch_files_from_args({"varnel", "-x.varnel", ".varnel"}), List{".varnel"});
}

TEST(Setup, BackgroundHidesTheWindowAndQueuesFilesOnce) {
  FakeApp app;
  ASSERT_TRUE(setup_app(app, {"varnel", "--background", "C:\\x\\Order.VARNEL"}).ok());
  EXPECT_EQ(app.hides, 1);
  EXPECT_EQ(app.ticks_started, 1);
  EXPECT_EQ(testing::call(app, "take_launch_files", Json::object()).json, Json::array({"C:\\x\\Order.VARNEL"}));
  // The first take empties the queue, so the second returns an empty list.
  EXPECT_EQ(testing::call(app, "take_launch_files", Json::object()).json, Json::array());
  EXPECT_TRUE(app.events.empty());  // no event for files named at start
}

TEST(Setup, BackgroundFlagIsCaseSensitive) {
  FakeApp app;
  // "--Background" is not the flag, so the window stays shown.
  setup_app(app, {"varnel", "--Background"});
  EXPECT_EQ(app.hides, 0);
}

TEST(SecondInstance, RevealsAndHandsOverFiles) {
  FakeApp app;
  on_second_instance(app, {"varnel", "b.varnel"}, "");
  EXPECT_EQ(app.reveals, 1);
  ASSERT_EQ(app.events.size(), 1u);
  EXPECT_EQ(app.events[0].first, "varnel://open-files");
  EXPECT_EQ(app.events[0].second, Json::array({"b.varnel"}));
  EXPECT_EQ(app.state().launch_files, std::vector<std::string>{"b.varnel"});

  on_second_instance(app, {"varnel", "--background", "notes.txt"}, "/home");
  EXPECT_EQ(app.reveals, 2);
  EXPECT_EQ(app.events.size(), 1u);  // nothing to hand over, no event
}

TEST(SecondInstance, TakesRelativeNamesFromTheSecondLaunchsFolder) {
  FakeApp app;
  // Relative names are joined to the folder passed as the third argument, and absolute ones stay
  // as given.
  on_second_instance(app, {"varnel", "b.varnel", "/abs/c.vntpl"}, "/home/ann/orders");
  EXPECT_EQ(app.state().launch_files, (std::vector<std::string>{"/home/ann/orders/b.varnel", "/abs/c.vntpl"}));
}

TEST(WindowEvent, CloseHidesIntoTheTrayOnlyWhenAsked) {
  FakeApp app;
  EXPECT_FALSE(on_window_event(app, WindowEvent::CloseRequested));
  EXPECT_EQ(app.hides, 0);
  app.state().close_to_tray = true;
  EXPECT_FALSE(on_window_event(app, WindowEvent::Other));
  EXPECT_TRUE(on_window_event(app, WindowEvent::CloseRequested));
  EXPECT_EQ(app.hides, 1);
  ASSERT_EQ(app.events.size(), 1u);
  EXPECT_EQ(app.events[0].first, "varnel://hidden-to-tray");
  EXPECT_TRUE(app.events[0].second.is_null());
}

TEST(Tray, SetupBuildsTheIconWithItsMenuInOrder) {
  FakeApp app;
  ASSERT_TRUE(setup_app(app, {"varnel"}).ok());
  ASSERT_TRUE(app.tray.has_value());
  EXPECT_EQ(app.tray->id, "varnel-tray");
  EXPECT_EQ(app.tray->tooltip, "Varnel");
  EXPECT_FALSE(app.tray->menu_on_left_click);
  std::vector<std::pair<std::string, std::string>> menu;
  for (const auto& item : app.tray->menu) menu.emplace_back(item.id, item.label);
  // The entry with an empty id and an empty label sits between the automation toggle and quit.
  EXPECT_EQ(menu, (std::vector<std::pair<std::string, std::string>>{{"open", "Open Varnel"},
                                                                    {"queue", "Show print queue"},
                                                                    {"toggle-automation", "Pause / resume automation"},
                                                                    {"", ""},
                                                                    {"quit", "Quit Varnel"}}));
}

// The tray error is returned as is, and no ticks, hide or queued files show afterwards.
TEST(Tray, AFailedTrayEndsTheSetupBeforeAnythingStarts) {
  FakeApp app;
  app.tray_failure = "no notification area";
  auto result = setup_app(app, {"varnel", "--background", "a.varnel"});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "no notification area");
  EXPECT_EQ(app.ticks_started, 0);
  EXPECT_EQ(app.hides, 0);
  EXPECT_TRUE(app.state().launch_files.empty());
}

TEST(Tray, MenuItemsActAsTheirIdsSay) {
  struct Case {
    const char* id;
    int reveals;
    const char* action;  // sent as varnel://tray, or none
    int exit_code;
  };
  for (const Case& c : {Case{"open", 1, nullptr, -1}, Case{"queue", 1, "queue", -1},
                        Case{"toggle-automation", 0, "toggle-automation", -1}, Case{"quit", 0, nullptr, 0},
                        Case{"Open", 0, nullptr, -1}, Case{"", 0, nullptr, -1}}) {
    SCOPED_TRACE(c.id);
    FakeApp app;
    on_tray_menu_event(app, c.id);
    EXPECT_EQ(app.reveals, c.reveals);
    EXPECT_EQ(app.hides, 0);
    EXPECT_EQ(app.exit_code, c.exit_code);
    if (c.action) {
      ASSERT_EQ(app.events.size(), 1u);
      EXPECT_EQ(app.events[0].first, "varnel://tray");
      EXPECT_EQ(app.events[0].second, c.action);
    } else {
      EXPECT_TRUE(app.events.empty());
    }
  }
}

TEST(Tray, OnlyAReleasedLeftButtonRevealsTheWindow) {
  FakeApp app;
  // Presses, other buttons, double clicks and pointer moves reveal nothing.
  for (auto event : {TrayIconEvent::LeftButtonDown, TrayIconEvent::RightButtonDown, TrayIconEvent::RightButtonUp,
                     TrayIconEvent::MiddleButtonUp, TrayIconEvent::DoubleClick, TrayIconEvent::PointerEnter,
                     TrayIconEvent::PointerMove, TrayIconEvent::PointerLeave}) {
    on_tray_icon_event(app, event);
  }
  EXPECT_EQ(app.reveals, 0);
  on_tray_icon_event(app, TrayIconEvent::LeftButtonUp);
  EXPECT_EQ(app.reveals, 1);
  EXPECT_TRUE(app.events.empty());
}

// Length is counted in characters, so 90 two-byte characters keep 80 of them, which is 160 bytes.
// Control characters and DEL are removed, invalid UTF-8 yields an empty name, and spaces are not
// trimmed.
TEST(MachineName, DropsControlCharactersAndKeepsEightyCharacters) {
  EXPECT_EQ(clean_machine_name(std::nullopt), "");
  EXPECT_EQ(clean_machine_name(std::string(100, 'a')), std::string(80, 'a'));
  EXPECT_EQ(clean_machine_name(std::string("pc\x01-\x7F" "1")), "pc-1");
  EXPECT_EQ(clean_machine_name(std::string("a\xC2\x85" "b")), "ab");  // U+0085 is a control character
  EXPECT_EQ(clean_machine_name(std::string("\xC3")), "");               // not valid UTF-8
  EXPECT_EQ(clean_machine_name(std::string(" spaced ")), " spaced ");   // no trimming
  std::string accented;
  for (int i = 0; i < 90; ++i) accented += "\xC3\xA9";
  EXPECT_EQ(clean_machine_name(accented).size(), 160u);  // 80 characters of two bytes
}

}  // namespace
}  // namespace varnel

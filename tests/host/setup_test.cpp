#include "lib/setup.h"

#include <gtest/gtest.h>

#include "fake_app.h"
#include "lib/machine_name.h"

namespace varnel {
namespace {

using testing::FakeApp;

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
  EXPECT_EQ(testing::call(app, "take_launch_files", Json::object()).json, Json::array());
  EXPECT_TRUE(app.events.empty());  // no event for files named at start
}

TEST(Setup, BackgroundFlagIsCaseSensitive) {
  FakeApp app;
  setup_app(app, {"varnel", "--Background"});
  EXPECT_EQ(app.hides, 0);
}

TEST(SecondInstance, RevealsAndHandsOverFiles) {
  FakeApp app;
  on_second_instance(app, {"varnel", "b.varnel"}, "/home");
  EXPECT_EQ(app.reveals, 1);
  ASSERT_EQ(app.events.size(), 1u);
  EXPECT_EQ(app.events[0].first, "varnel://open-files");
  EXPECT_EQ(app.events[0].second, Json::array({"b.varnel"}));
  EXPECT_EQ(app.state().launch_files, std::vector<std::string>{"b.varnel"});

  on_second_instance(app, {"varnel"}, "/home");
  EXPECT_EQ(app.reveals, 2);
  EXPECT_EQ(app.events.size(), 1u);  // nothing to hand over, no event
}

TEST(CloseRequest, HidesIntoTheTrayOnlyWhenAsked) {
  FakeApp app;
  EXPECT_FALSE(on_close_requested(app));
  EXPECT_EQ(app.hides, 0);
  app.state().close_to_tray = true;
  EXPECT_TRUE(on_close_requested(app));
  EXPECT_EQ(app.hides, 1);
  ASSERT_EQ(app.events.size(), 1u);
  EXPECT_EQ(app.events[0].first, "varnel://hidden-to-tray");
  EXPECT_TRUE(app.events[0].second.is_null());
}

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

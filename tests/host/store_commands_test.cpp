/*
 * Tests the store and asset commands through FakeApp inside a TempHome, and tests
 * write_file_atomic directly. Store values land as <key>.json under data/ in the app data folder,
 * and assets land as bare ids under assets/; the tests check both on disk for content and mode.
 * The atomic-write tests fork a writer and kill it at random moments, and run three writer threads
 * against one reader, to show the target always holds one whole version.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <thread>

#include "fake_app.h"
#include "files/atomic_write.h"
#include "temp_home.h"

namespace varnel {
namespace {

using testing::call;
using testing::FakeApp;
using testing::mode_of;
using testing::read_text;
using testing::TempHome;
using testing::write_text;
namespace fs = std::filesystem;

// Each test gets a fresh home and a fresh app, so files from one test never reach another.
class StoreCommands : public ::testing::Test {
 protected:
  TempHome home;
  FakeApp app;
  std::string data(const std::string& name) { return home.data_dir() + "/data/" + name; }
  std::string asset(const std::string& name) { return home.data_dir() + "/assets/" + name; }
  Answer write(const std::string& key, const std::string& value) {
    return call(app, "store_write", Json{{"key", key}, {"value", value}});
  }
  Answer keys(const std::string& prefix) { return call(app, "store_keys", Json{{"prefix", prefix}}); }
  // The id travels in the x-id header and the bytes travel as the payload.
  Answer put(const std::string& id, Bytes bytes) { return call(app, "asset_put", std::move(bytes), {{"x-id", id}}); }
};

// Rejected keys include parent steps, a leading dot, 121 characters, a double dot, a slash, the
// empty key, non-ASCII letters and a space. 120 characters, and letters, digits, "-", "_" and "."
// pass.
TEST_F(StoreCommands, KeysAndIdsNeverLeaveTheirFolder) {
  const std::string longest(120, 'k');
  for (const std::string& bad :
       {std::string("../x"), std::string(".hidden"), std::string(121, 'k'), std::string("a..b"), std::string("a/b"),
        std::string(""), std::string("café"), std::string("a b")}) {
    EXPECT_EQ(call(app, "store_read", Json{{"key", bad}}).error, "Invalid key") << bad;
    EXPECT_EQ(write(bad, "x").error, "Invalid key") << bad;
    EXPECT_EQ(call(app, "store_delete", Json{{"key", bad}}).error, "Invalid key") << bad;
    // The non-ASCII id is percent-encoded, because a raw one would read as a missing header rather
    // than as a bad id.
    EXPECT_EQ(put(bad == "café" ? "caf%C3%A9" : bad, {1}).error, "Invalid asset id") << bad;
    EXPECT_EQ(call(app, "asset_get", Json{{"id", bad}}).error, "Invalid asset id") << bad;
    EXPECT_EQ(call(app, "asset_delete", Json{{"id", bad}}).error, "Invalid asset id") << bad;
  }
  EXPECT_TRUE(write(longest, "x").json.is_null());
  EXPECT_TRUE(write("A-z_0.9", "x").json.is_null());
  // The id is checked before the body is required.
  EXPECT_EQ(call(app, "asset_put", Json::object(), {{"x-id", "../x"}}).error, "Invalid asset id");
}

// A missing key reads as null. The value file is 0600 and both folders are 0700, and deleting
// twice still answers null.
TEST_F(StoreCommands, StoresTextUnderAKeyPrivately) {
  EXPECT_TRUE(call(app, "store_read", Json{{"key", "settings"}}).json.is_null());
  const std::string value = R"({"theme":"dark","name":"Zoë ✓"})";
  EXPECT_TRUE(write("settings", value).json.is_null());
  EXPECT_EQ(call(app, "store_read", Json{{"key", "settings"}}).json, value);
  EXPECT_EQ(read_text(data("settings.json")), value);
  EXPECT_EQ(mode_of(data("settings.json")), 0600u);
  EXPECT_EQ(mode_of(home.data_dir() + "/data"), 0700u);
  EXPECT_EQ(mode_of(home.data_dir()), 0700u);

  write("settings", "not json at all");  // the host never parses what it keeps
  EXPECT_EQ(call(app, "store_read", Json{{"key", "settings"}}).json, "not json at all");

  EXPECT_TRUE(call(app, "store_delete", Json{{"key", "settings"}}).json.is_null());
  EXPECT_TRUE(call(app, "store_delete", Json{{"key", "settings"}}).json.is_null());
  EXPECT_TRUE(call(app, "store_read", Json{{"key", "settings"}}).json.is_null());
}

TEST_F(StoreCommands, ReadingAFileThatIsNotUtf8Fails) {
  write("bad", "x");
  write_text(data("bad.json"), "caf\xE9");
  // The file is overwritten behind the store with a non-UTF-8 byte, and the read fails with the
  // stream's error text.
  EXPECT_EQ(call(app, "store_read", Json{{"key", "bad"}}).error, "stream did not contain valid UTF-8");
}

// The listing sorts by bytes, so "Zeta" comes before "alpha". It skips the ".tmp" leftover and any
// file without the .json ending.
TEST_F(StoreCommands, ListsKeysByPrefixInByteOrderWithoutUnfinishedWrites) {
  for (const char* key : {"project-b", "alpha", "project-a", "Zeta", "products"}) write(key, "{}");
  write_text(data("settings.json.tmp"), "half");
  write_text(data("notes.txt"), "not a key");
  EXPECT_EQ(keys("").json, Json::array({"Zeta", "alpha", "products", "project-a", "project-b"}));
  EXPECT_EQ(keys("proj").json, Json::array({"project-a", "project-b"}));
  EXPECT_EQ(keys("nothing").json, Json::array());
}

TEST_F(StoreCommands, AssetsAreStoredOnceAndReadBack) {
  EXPECT_TRUE(put("img_0a1b", {1, 2, 3}).json.is_null());
  // The second put still answers null but leaves the first bytes in place.
  EXPECT_TRUE(put("img_0a1b", {9, 9}).json.is_null());  // an id is never overwritten
  Answer got = call(app, "asset_get", Json{{"id", "img_0a1b"}});
  ASSERT_EQ(got.kind, Answer::Kind::RawBytes);
  EXPECT_EQ(got.bytes, (Bytes{1, 2, 3}));
  EXPECT_EQ(mode_of(asset("img_0a1b")), 0600u);

  EXPECT_EQ(call(app, "asset_get", Json{{"id", "img_missing"}}).error, "not-found");
  put("img_two", {});
  // A leftover from an unfinished write, which asset_list must not report.
  write_text(asset("img_x..tmp"), "half");
  Answer listed = call(app, "asset_list", Json::object());
  // The listing order is not fixed, hence the sort.
  std::vector<std::string> ids = listed.json;
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"img_0a1b", "img_two"}));

  EXPECT_TRUE(call(app, "asset_delete", Json{{"id", "img_0a1b"}}).json.is_null());
  EXPECT_TRUE(call(app, "asset_delete", Json{{"id", "img_0a1b"}}).json.is_null());
  EXPECT_EQ(call(app, "asset_get", Json{{"id", "img_0a1b"}}).error, "not-found");
}

// ".tmp" is added to a name that has a dot after its first character, and "..tmp" to one that does
// not. A dot in a folder name does not count.
TEST(AtomicWrite, TheTemporarySiblingAddsTmpToTheName) {
  EXPECT_EQ(atomic_temp_path("/d/settings.json"), "/d/settings.json.tmp");
  EXPECT_EQ(atomic_temp_path("/d/img_0a1b"), "/d/img_0a1b..tmp");
  EXPECT_EQ(atomic_temp_path("/d.x/.profile"), "/d.x/.profile..tmp");
  EXPECT_EQ(atomic_temp_path("plain"), "plain..tmp");
}

// The longer leftover is reused and cut down, so the target reads exactly "new" and the sibling is
// gone. A link at the sibling makes the write fail and leaves both files as they were.
TEST(AtomicWrite, ALeftoverSiblingIsReusedAndALinkIsNotFollowed) {
  TempHome home;
  std::string target = home.path("f/a.json");
  write_text(target + ".tmp", "left over from a crash, longer than the new text");
  ASSERT_TRUE(write_file_atomic(target, Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(read_text(target), "new");
  EXPECT_FALSE(fs::exists(target + ".tmp"));

  // A sibling name planted as a link does not let the write reach another file.
  write_text(home.path("victim"), "untouched");
  fs::create_symlink(home.path("victim"), target + ".tmp");
  EXPECT_FALSE(write_file_atomic(target, Bytes{'x'}));
  EXPECT_EQ(read_text(home.path("victim")), "untouched");
  EXPECT_EQ(read_text(target), "new");
}

TEST(AtomicWrite, AWriterKilledAtAnyPointLeavesAWholeTarget) {
  TempHome home;
  const std::string target = home.path("crash/settings.json");
  // Version k: 64 KiB + k * 997 bytes, all 'a' + k % 26, so a torn file shows.
  auto version = [](int k) {
    return Bytes(65536 + static_cast<std::size_t>(k) * 997, static_cast<std::uint8_t>('a' + k % 26));
  };
  ASSERT_TRUE(write_file_atomic(target, version(0)));

  std::mt19937 random(20240611);
  for (int round = 0; round < 40; ++round) {
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      // The child loops forever through versions 1 to 49 until it is killed.
      for (int k = 1;; k = k % 49 + 1) write_file_atomic(target, version(k));
    }
    // The kill comes after a random wait of under 4 ms, so deaths land at varied points of a
    // write.
    usleep(static_cast<useconds_t>(random() % 4000));
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);

    std::string now = read_text(target);
    ASSERT_GE(now.size(), 65536u) << "round " << round;
    // The size gives back the version: 65536 + 3 × 997 bytes is version 3, which must then match
    // byte for byte.
    std::size_t k = (now.size() - 65536) / 997;
    Bytes expected = version(static_cast<int>(k));
    ASSERT_EQ(now, std::string(expected.begin(), expected.end())) << "round " << round << ": torn at " << now.size();
  }
}

// Three threads each write their own version 30 times while a fourth thread reads in a loop. Every
// write must succeed, and every read must be one whole version.
TEST(AtomicWrite, OverlappingWritesOfOnePathAllSucceedAndNeverMixTheirBytes) {
  TempHome home;
  const std::string target = home.path("same.bin");
  auto version = [](int k) { return Bytes(200000 + static_cast<std::size_t>(k) * 4099, static_cast<std::uint8_t>(k)); };
  auto whole = [&](const std::string& seen) {
    // An empty read counts as torn. Otherwise the first byte names the version to compare against.
    if (seen.empty()) return false;
    Bytes expected = version(static_cast<std::uint8_t>(seen[0]));
    return seen == std::string(expected.begin(), expected.end());
  };
  ASSERT_TRUE(write_file_atomic(target, version(0)));
  std::atomic<int> failed_writes = 0, torn_reads = 0;
  std::atomic<bool> writing = true;
  std::thread reader([&] {
    while (writing) torn_reads += !whole(read_text(target));
  });
  std::vector<std::thread> writers;
  for (int w = 1; w <= 3; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < 30; ++i) failed_writes += !write_file_atomic(target, version(w));
    });
  }
  for (auto& writer : writers) writer.join();
  writing = false;
  reader.join();
  EXPECT_EQ(failed_writes, 0);
  EXPECT_EQ(torn_reads, 0);
  EXPECT_TRUE(whole(read_text(target)));
}

}  // namespace
}  // namespace varnel

/*
 * Runs the file commands through the dispatcher against a TempHome sandbox. Each test lays out
 * files under home.path, dispatches with FakeApp's call helper, then checks both the answer and
 * what ended up on disk. Failures from the system come back as their text followed by "(os error
 * N)". Tests that need a second file system or root skip themselves when the machine lacks them.
 */
#include "files/file_commands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fake_app.h"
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

// Each test gets a fresh sandbox and fake; at turns a path relative to the sandbox into an
// absolute one.
class FileCommands : public ::testing::Test {
 protected:
  TempHome home;
  FakeApp app;
  std::string at(const std::string& relative) { return home.path(relative); }
};

TEST_F(FileCommands, ReadAnswersTheBytesAndStopsAboveOneGibibyte) {
  // The explicit length keeps the leading NUL byte, at which the literal alone would end the
  // string.
  write_text(at("a.bin"), std::string("\0\x01\xFFz", 4));
  Answer read = call(app, "fs_read", Json{{"path", at("a.bin")}});
  ASSERT_EQ(read.kind, Answer::Kind::RawBytes);
  EXPECT_EQ(read.bytes, (Bytes{0, 1, 0xFF, 'z'}));

  // Sparse files: no disk space is used.
  for (auto [name, size] : {std::pair{"limit.bin", 1ll << 30}, std::pair{"over.bin", (1ll << 30) + 1}}) {
    int fd = open(at(name).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_EQ(ftruncate(fd, size), 0);
    close(fd);
  }
  EXPECT_EQ(call(app, "fs_read", Json{{"path", at("over.bin")}}).error, "File is too large");
  Answer limit = call(app, "fs_read", Json{{"path", at("limit.bin")}});
  ASSERT_FALSE(limit.rejected()) << limit.error;
  EXPECT_EQ(limit.bytes.size(), 1u << 30);
}

TEST_F(FileCommands, ReadFailuresCarryTheSystemText) {
  EXPECT_EQ(call(app, "fs_read", Json{{"path", at("missing")}}).error, "No such file or directory (os error 2)");
  // at("home") already exists as a folder in the sandbox, so reading it fails with EISDIR.
  EXPECT_EQ(call(app, "fs_read", Json{{"path", at("home")}}).error, "Is a directory (os error 21)");
}

TEST_F(FileCommands, WritesCreateParentFoldersAndReplaceWholeFiles) {
  std::string target = at("out/deep/photo.png");
  Answer raw = call(app, "fs_write", Bytes{1, 2, 3}, {{"x-path", target}});
  ASSERT_TRUE(raw.json.is_null()) << raw.error;
  EXPECT_EQ(read_text(target), "\x01\x02\x03");
  // A new file gets 0666 less the umask, e.g. 0644 under umask 022. umask cannot be read without
  // setting it, so the lambda sets 0 and then restores the old mask it got back.
  EXPECT_EQ(
      mode_of(target), 0666u & ~[] {
        mode_t m = umask(0);
        umask(m);
        return m;
      }());

  // After the mode is narrowed to 0600, fs_write_text must replace the content but keep that mode,
  // and must leave no sibling with a .tmp suffix behind.
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  call(app, "fs_write_text", Json{{"path", target}, {"text", "Zoë ✓"}});
  EXPECT_EQ(read_text(target), "Zoë ✓");  // UTF-8, no byte-order mark
  EXPECT_EQ(mode_of(target), 0600u);      // a replaced file keeps its permissions
  EXPECT_FALSE(fs::exists(target + ".tmp"));

  // A path percent-encoded by the page.
  call(app, "fs_write", Bytes{'x'}, {{"x-path", at("caf%C3%A9.txt")}});
  EXPECT_EQ(read_text(at("café.txt")), "x");
  // A file where a parent folder should be.
  EXPECT_EQ(call(app, "fs_write_text", Json{{"path", at("out/deep/photo.png/c")}, {"text", "x"}}).error,
            "File exists (os error 17)");
}

TEST_F(FileCommands, UniqueDestinationNumbersTheStem) {
  struct Case {
    const char* existing;
    const char* expected;
  };
  // The number goes before the last extension only, so archive.tar.gz gives archive.tar (1).gz. A
  // name whose only dot is its first character, like .profile, has no extension and is numbered at
  // the end.
  for (const Case& c : std::vector<Case>{{"report.pdf", "report (1).pdf"},
                                         {"archive.tar.gz", "archive.tar (1).gz"},
                                         {"notes", "notes (1)"},
                                         {".profile", ".profile (1)"}}) {
    write_text(at(c.existing), "x");
    EXPECT_EQ(*unique_destination(at(c.existing)), at(c.expected));
  }
  // With report (1).pdf also taken, the search moves on to (2); a name that is free comes back as
  // given.
  write_text(at("report (1).pdf"), "x");
  EXPECT_EQ(*unique_destination(at("report.pdf")), at("report (2).pdf"));
  EXPECT_EQ(*unique_destination(at("free.pdf")), at("free.pdf"));
}

TEST_F(FileCommands, CopyEitherNumbersOrReplaces) {
  write_text(at("in/photo.jpg"), "new");
  write_text(at("out/photo.jpg"), "old");
  // With unique set, the copy goes to the first free numbered name and the answer is that path.
  // The existing file stays untouched.
  Answer unique =
      call(app, "fs_copy", Json{{"from", at("in/photo.jpg")}, {"to", at("out/photo.jpg")}, {"unique", true}});
  EXPECT_EQ(unique.json, at("out/photo (1).jpg"));
  EXPECT_EQ(read_text(at("out/photo.jpg")), "old");
  EXPECT_EQ(read_text(at("out/photo (1).jpg")), "new");

  Answer replace =
      call(app, "fs_copy", Json{{"from", at("in/photo.jpg")}, {"to", at("out/photo.jpg")}, {"unique", false}});
  EXPECT_EQ(replace.json, at("out/photo.jpg"));
  EXPECT_EQ(read_text(at("out/photo.jpg")), "new");

  // The destination folders are created before the source is opened, so they remain even though
  // the copy fails.
  EXPECT_EQ(call(app, "fs_copy", Json{{"from", at("in/new/x")}, {"to", at("made/here/x")}, {"unique", false}}).error,
            "No such file or directory (os error 2)");
  EXPECT_TRUE(fs::is_directory(at("made/here")));  // the folder comes first
}

TEST_F(FileCommands, CopyOntoItselfKeepsTheFile) {
  write_text(at("same.txt"), "keep me");
  // Copying a file onto itself with replacement must not truncate it: the content survives and the
  // answer is the same path.
  Answer answer = call(app, "fs_copy", Json{{"from", at("same.txt")}, {"to", at("same.txt")}, {"unique", false}});
  EXPECT_EQ(answer.json, at("same.txt"));
  EXPECT_EQ(read_text(at("same.txt")), "keep me");
}

TEST_F(FileCommands, MoveIntoNeverReplacesAFile) {
  write_text(at("in/a.csv"), "moved");
  write_text(at("out/a.csv"), "there before");
  // An existing a.csv in the target folder makes the moved file a (1).csv, and the source is gone
  // afterwards.
  Answer moved = call(app, "fs_move_into", Json{{"from", at("in/a.csv")}, {"toDir", at("out")}});
  EXPECT_EQ(moved.json, at("out/a (1).csv"));
  EXPECT_EQ(read_text(at("out/a (1).csv")), "moved");
  EXPECT_EQ(read_text(at("out/a.csv")), "there before");
  EXPECT_FALSE(fs::exists(at("in/a.csv")));

  write_text(at("in/b.csv"), "b");
  // A ./ component in the source is tolerated, and a missing destination folder is created.
  EXPECT_EQ(call(app, "fs_move_into", Json{{"from", at("in/./b.csv")}, {"toDir", at("new/dir")}}).json,
            at("new/dir/b.csv"));

  // None of these has a final file name: root, empty, a lone dot, or a path ending in "..". Each
  // is refused with the same text.
  for (const char* bad : {"/", "", ".", "in/..", "/tmp/.."}) {
    EXPECT_EQ(call(app, "fs_move_into", Json{{"from", bad}, {"toDir", at("out")}}).error, "Invalid source path") << bad;
  }
  EXPECT_EQ(call(app, "fs_move_into", Json{{"from", at("in/none.csv")}, {"toDir", at("out")}}).error,
            "No such file or directory (os error 2)");
}

TEST_F(FileCommands, MoveIntoAnotherFileSystemCopiesThenDeletes) {
  struct stat here {
  }, shm{};
  // Equal st_dev values mean /dev/shm lies on the sandbox's file system, so the move would not
  // cross devices and the case could not be exercised.
  if (stat("/dev/shm", &shm) != 0 || stat(at("").c_str(), &here) != 0 || shm.st_dev == here.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  std::string pattern = "/dev/shm/varnel-test-XXXXXX";
  // mkdtemp replaces the XXXXXX in place, which is why the pattern lives in a writable
  // std::string.
  std::string target = mkdtemp(pattern.data());
  write_text(at("in/a.csv"), "across");
  write_text(target + "/a.csv", "there");
  Answer moved = call(app, "fs_move_into", Json{{"from", at("in/a.csv")}, {"toDir", target}});
  // Numbering still applies when the move crosses file systems.
  EXPECT_EQ(moved.json, target + "/a (1).csv");
  EXPECT_EQ(read_text(target + "/a (1).csv"), "across");
  EXPECT_FALSE(fs::exists(at("in/a.csv")));
  fs::remove_all(target);
}

TEST_F(FileCommands, ListSortsByLowerCasedNameAndTellsLinksFromFolders) {
  write_text(at("list/B.txt"), "bb");
  write_text(at("list/a.txt"), "a");
  fs::create_directories(at("list/C"));
  write_text(at("list/zebra"), "");
  write_text(at("list/Éclair"), "");  // "é" sorts after "z" as bytes
  fs::create_directory_symlink(at("list/C"), at("list/link"));

  Answer listed = call(app, "fs_list", Json{{"path", at("list")}});
  ASSERT_FALSE(listed.rejected()) << listed.error;
  std::vector<std::string> names;
  for (const auto& entry : listed.json) names.push_back(entry["name"]);
  // Names are compared lower-cased, byte by byte: a.txt, b.txt, c, link, zebra, then the name
  // starting with a non-ASCII letter, whose first byte is above any ASCII byte.
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "B.txt", "C", "link", "zebra", "Éclair"}));

  const Json& b = listed.json[1];
  EXPECT_EQ(b["path"], at("list/B.txt"));
  EXPECT_EQ(b["size"], 2);
  EXPECT_EQ(b["isDir"], false);
  EXPECT_TRUE(b["modified"].is_number_float());
  // The value exceeds 1.6e12 only if the time is in milliseconds since the epoch; in seconds it
  // would be about a thousand times smaller.
  EXPECT_GT(b["modified"].get<double>(), 1.6e12);
  EXPECT_EQ(listed.json[2]["isDir"], true);
  // Folders report a size of 0.
  EXPECT_EQ(listed.json[2]["size"], 0);
  EXPECT_EQ(listed.json[3]["isDir"], false);  // a link to a folder

  EXPECT_EQ(call(app, "fs_list", Json{{"path", at("nowhere")}}).error, "No such file or directory (os error 2)");
}

TEST_F(FileCommands, MkdirAndExists) {
  EXPECT_TRUE(call(app, "fs_mkdir", Json{{"path", at("m/n/o")}}).json.is_null());
  EXPECT_TRUE(call(app, "fs_mkdir", Json{{"path", at("m/n/o")}}).json.is_null());  // already there
  write_text(at("m/file"), "x");
  // A file in the way is not accepted as the folder and gives EEXIST.
  EXPECT_EQ(call(app, "fs_mkdir", Json{{"path", at("m/file")}}).error, "File exists (os error 17)");

  fs::create_symlink(at("m/gone"), at("m/dangling"));
  EXPECT_EQ(call(app, "fs_exists", Json{{"path", at("m/n")}}).json, true);
  EXPECT_EQ(call(app, "fs_exists", Json{{"path", at("m/file")}}).json, true);
  EXPECT_EQ(call(app, "fs_exists", Json{{"path", at("m/missing")}}).json, false);
  // A link whose target is missing counts as absent, so the link is followed rather than checked
  // itself.
  EXPECT_EQ(call(app, "fs_exists", Json{{"path", at("m/dangling")}}).json, false);
}

TEST_F(FileCommands, RemoveOwnDeletesOnlyInsideTheProgramsFolders) {
  Answer paths = call(app, "app_paths", Json::object());
  ASSERT_FALSE(paths.rejected()) << paths.error;
  // The program's own folders are taken from app_paths, as the commands themselves see them.
  std::string temp = paths.json["temp"], data = paths.json["data"];

  write_text(temp + "/print.pdf", "x");
  EXPECT_TRUE(call(app, "fs_remove_own", Json{{"path", temp + "/print.pdf"}}).json.is_null());
  EXPECT_FALSE(fs::exists(temp + "/print.pdf"));

  write_text(data + "/cache/deep/a", "x");
  // The ".." is resolved before the containment check. The whole cache tree is removed, while the
  // data folder itself remains.
  EXPECT_TRUE(call(app, "fs_remove_own", Json{{"path", data + "/cache/../cache"}}).json.is_null());
  EXPECT_FALSE(fs::exists(data + "/cache"));
  EXPECT_TRUE(fs::exists(data));

  const std::string refused = "Refusing to delete a file outside Varnel's folders";
  write_text(at("home/Desktop/photo.jpg"), "x");
  EXPECT_EQ(call(app, "fs_remove_own", Json{{"path", at("home/Desktop/photo.jpg")}}).error, refused);
  // A link inside the temporary folder that leads outside it does not open the way.
  fs::create_symlink(at("home/Desktop"), temp + "/escape");
  EXPECT_EQ(call(app, "fs_remove_own", Json{{"path", temp + "/escape/photo.jpg"}}).error, refused);
  // A sibling whose name merely begins like the folder is outside it.
  write_text(temp + "-other/x", "x");
  // Containment is decided by path component, so a folder named like temp plus "-other" is outside
  // it even though its path begins with temp's text.
  EXPECT_EQ(call(app, "fs_remove_own", Json{{"path", temp + "-other/x"}}).error, refused);
  EXPECT_TRUE(fs::exists(at("home/Desktop/photo.jpg")));

  // A missing path inside the program's folders is reported as missing rather than refused.
  EXPECT_EQ(call(app, "fs_remove_own", Json{{"path", temp + "/missing"}}).error,
            "No such file or directory (os error 2)");
}

TEST_F(FileCommands, AppPathsNameThePrivateFoldersAndTheUserFolders) {
  // Entries in user-dirs.dirs are read with $HOME expanded to the sandbox home and absolute paths
  // taken as they are. A folder that is not listed, such as downloads, answers null.
  write_text(at("home/.config/user-dirs.dirs"),
             "# written by xdg-user-dirs-update\n"
             "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
             "XDG_PICTURES_DIR=\"/srv/pictures\"\n");
  Answer paths = call(app, "app_paths", Json::object());
  ASSERT_FALSE(paths.rejected()) << paths.error;
  EXPECT_EQ(paths.json["data"], home.data_dir());
  EXPECT_EQ(paths.json["temp"], home.temp_dir());
  EXPECT_EQ(paths.json["documents"], at("home/Dokumente"));
  EXPECT_EQ(paths.json["downloads"], nullptr);
  EXPECT_EQ(paths.json["pictures"], "/srv/pictures");
  EXPECT_EQ(paths.json["home"], at("home"));
  // Both private folders are created with mode 0700.
  EXPECT_EQ(mode_of(home.data_dir()), 0700u);
  EXPECT_EQ(mode_of(home.temp_dir()), 0700u);
}

TEST_F(FileCommands, TheTemporaryFolderIsPerUserAndNeverAnotherUsers) {
  // With XDG_RUNTIME_DIR unset, the temporary folder is made under TMPDIR and named with the
  // effective user id.
  home.set("XDG_RUNTIME_DIR", std::nullopt);
  home.set("TMPDIR", at("tmp"));
  fs::create_directories(at("tmp"));
  std::string expected = at("tmp/Varnel-" + std::to_string(geteuid()));
  EXPECT_EQ(call(app, "app_paths", Json::object()).json["temp"], expected);
  EXPECT_EQ(mode_of(expected), 0700u);

  // Changing a folder's owner needs root, so for any other user the test ends here.
  if (geteuid() != 0) GTEST_SKIP() << "handing the folder to another user needs root";
  ASSERT_EQ(chown(expected.c_str(), 65534, 65534), 0);
  // Once another user owns the folder, app_paths refuses it, and fs_remove_own then refuses
  // anything inside it as well.
  Answer refused = call(app, "app_paths", Json::object());
  EXPECT_EQ(refused.error,
            "Refusing to use " + expected + " as Varnel's folder: it is not a folder of the current user");
  write_text(expected + "/x", "x");
  EXPECT_EQ(call(app, "fs_remove_own", Json{{"path", expected + "/x"}}).error,
            "Refusing to delete a file outside Varnel's folders");
}

}  // namespace
}  // namespace varnel

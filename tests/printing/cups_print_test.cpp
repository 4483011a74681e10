// The print commands against a real CUPS scheduler of the test's own: a raw queue
// whose backend keeps every document and its options, and a cups-pdf queue.
#include <cups/cups.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <cairo-pdf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "../host/fake_app.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;
using testing::call;
using testing::FakeApp;

// The default queue, set by lpadmin in SetUpTestSuite; its backend writes each job to
// out/<queue>-<job id>.pdf and .args, which wait_for_kept_job reads.
const char* const kRawQueue = "varnel_raw";
const char* const kRefusingQueue = "varnel_refusing";  // takes jobs, refuses their documents

// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s' and the shell passes it as one word.
std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a program and answers its standard output; the exit status goes to `status`.
std::string run(const std::vector<std::string>& argv, int* status = nullptr) {
  std::string command;
  // Every argument is quoted on its own, so "Shelf 2" reaches the program as a single argument;
  // the trailing space is harmless to the shell.
  for (const auto& arg : argv) command += shell_quote(arg) + " ";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  // pclose gives the shell's wait status, so callers compare it with 0 to mean a normal exit with
  // code 0.
  int code = pclose(pipe);
  if (status) *status = code;
  return output;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Binary mode and the iterator pair keep every byte, which the byte-for-byte document comparison
  // depends on.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A scheduler of the test's own; the environment points the CUPS library at it.
class TestScheduler {
 public:
  // Must run before any CUPS call on the thread that will use it, because it only sets environment
  // variables; the helper script prints the socket path on standard output.
  void start() {
    char pattern[] = "/tmp/varnel-cups-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    int status = 0;
    std::string socket = run({VARNEL_PRIVATE_CUPSD, "start", dir_, std::to_string(getpid())}, &status);
    ASSERT_EQ(status, 0) << "the test scheduler did not start";
    // Trims trailing newlines; if the output were only newlines, find_last_not_of gives npos, npos
    // + 1 wraps to 0 and the whole string is erased.
    socket.erase(socket.find_last_not_of('\n') + 1);
    setenv("CUPS_SERVER", socket.c_str(), 1);
    // Instances live in the user's lpoptions file; keep the test's apart.
    setenv("HOME", dir_.c_str(), 1);
  }
  // The empty check makes stop a no-op when start never ran, as in TearDownTestSuite when the
  // suite skipped setup without root.
  void stop() {
    if (!dir_.empty()) run({VARNEL_PRIVATE_CUPSD, "stop", dir_});
    dir_.clear();
  }
  // Runs one of the script's actions on this scheduler ("add-file-queue", "add-pdf-queue").
  void script(const std::string& action, const std::vector<std::string>& args) {
    // The script always receives the action and the scheduler directory before the action's own
    // arguments.
    std::vector<std::string> argv = {VARNEL_PRIVATE_CUPSD, action, dir_};
    argv.insert(argv.end(), args.begin(), args.end());
    int status = 0;
    run(argv, &status);
    ASSERT_EQ(status, 0) << action;
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

// What the raw queue's backend kept of one job.
struct KeptJob {
  std::string document;
  std::map<std::string, std::string> args;  // job-id, user, title, copies, options
  std::map<std::string, std::string> options;
};

// Waits for the backend's files of the job (the scheduler runs it on its own time).
KeptJob wait_for_kept_job(const std::string& dir, const std::string& queue, const std::string& job_id) {
  // The backend names its files after the queue and the job id, e.g. out/varnel_raw-7.args and
  // out/varnel_raw-7.pdf.
  fs::path base = fs::path(dir) / "out" / (queue + "-" + job_id);
  fs::path args_file = base.string() + ".args";
  // Polls every 20 ms for up to 20 s; only the .args file is waited on, and the .pdf is read
  // afterwards.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(args_file) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  KeptJob job;
  if (!fs::exists(args_file)) {
    ADD_FAILURE() << "the backend never received job " << job_id;
    return job;
  }
  job.document = read_file(base.string() + ".pdf");
  std::istringstream lines(read_file(args_file));
  // Each line is name=value; a line without '=' gives npos, so both substr calls return the whole
  // line and it becomes its own key and value.
  for (std::string line; std::getline(lines, line);) {
    auto equals = line.find('=');
    job.args[line.substr(0, equals)] = line.substr(equals + 1);
  }
  cups_option_t* options = nullptr;
  // The backend's options argument is a CUPS option string, so cupsParseOptions splits it into
  // name/value pairs that the tests look up by name.
  int count = cupsParseOptions(job.args["options"].c_str(), 0, &options);
  for (int i = 0; i < count; ++i) job.options[options[i].name] = options[i].value;
  cupsFreeOptions(count, options);
  return job;
}

// Stays zero in any field whose line pdfinfo did not print.
struct PdfFacts {
  int pages = 0;
  double width_pt = 0, height_pt = 0;
};

PdfFacts pdf_facts(const fs::path& pdf) {
  PdfFacts facts;
  std::istringstream lines(run({"pdfinfo", pdf.string()}));
  for (std::string line; std::getline(lines, line);) {
    // rfind(prefix, 0) == 0 tests that the line starts with the prefix; stoi skips the spaces
    // after the colon.
    if (line.rfind("Pages:", 0) == 0) facts.pages = std::stoi(line.substr(6));
    // Only the two numbers around the "x" are read, in points.
    if (line.rfind("Page size:", 0) == 0) std::sscanf(line.c_str() + 10, "%lf x %lf", &facts.width_pt, &facts.height_pt);
  }
  return facts;
}

// A picture whose every pixel differs from its neighbours, so any resampling shows.
GdkPixbuf* test_picture(int width, int height, bool alpha) {
  // Eight bits per sample; with alpha the pixbuf has four channels instead of three.
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, width, height);
  int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  guint8* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The row offset uses the rowstride, which may be larger than width × channels because of
      // padding.
      guint8* p = pixels + y * stride + x * channels;
      // The cast wraps values modulo 256, e.g. x = 40, y = 0 gives 280, stored as 24.
      p[0] = static_cast<guint8>(x * 7 + y);
      p[1] = static_cast<guint8>(y * 5);
      p[2] = static_cast<guint8>((x ^ y) * 3);
      if (alpha) p[3] = x < width / 2 ? 0 : 255;  // the left half fully transparent
    }
  }
  return pixbuf;
}

// An ASSERT inside a void helper returns only from the helper; the calling test keeps running.
void save_picture(GdkPixbuf* pixbuf, const fs::path& path, const char* type) {
  GError* error = nullptr;
  ASSERT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), type, &error, nullptr)) << error->message;
}

// The colour channels of a picture, row by row without padding.
std::string rgb_of(GdkPixbuf* pixbuf) {
  // Copies the first three bytes of each pixel, dropping alpha and row padding, so a four-channel
  // original can be compared with a three-channel extracted picture.
  int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::string rgb;
  for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y) {
    for (int x = 0; x < gdk_pixbuf_get_width(pixbuf); ++x) rgb.append(reinterpret_cast<const char*>(pixels + y * stride + x * channels), 3);
  }
  return rgb;
}

// Defaults to one copy on 100 × 150 mm paper; update replaces any top-level key given in more.
Json options_for(const std::string& printer, Json more = Json::object()) {
  Json options = {{"printer", printer}, {"copies", 1}, {"jobName", "Varnel test"}, {"paperWMm", 100}, {"paperHMm", 150}};
  options.update(more);
  return options;
}

// Every job the queue ever had, by id.
std::map<int, ipp_jstate_t> jobs_of(const std::string& queue) {
  cups_job_t* jobs = nullptr;
  // CUPS_WHICHJOBS_ALL includes completed and canceled jobs, and myjobs 0 includes every user, so
  // the count only ever grows.
  int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  std::map<int, ipp_jstate_t> states;
  for (int i = 0; i < count; ++i) states[jobs[i].id] = jobs[i].state;
  cupsFreeJobs(count, jobs);
  return states;
}

// Waits until the scheduler is done with the job, and answers how it ended.
ipp_jstate_t wait_for_job_end(const std::string& queue, int id) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  ipp_jstate_t state = IPP_JSTATE_PENDING;
  while (std::chrono::steady_clock::now() < deadline) {
    auto jobs = jobs_of(queue);
    if (jobs.count(id)) state = jobs[id];
    // IPP orders the job states so that canceled, aborted and completed are the three highest; if
    // the job never appears, PENDING is returned after 30 s.
    if (state >= IPP_JSTATE_CANCELED) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return state;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> list;
  for (std::string word; in >> word;) list.push_back(word);
  return list;
}

class CupsPrinting : public ::testing::Test {
 protected:
  // Without root, nothing is started, and SetUp then skips every test.
  static void SetUpTestSuite() {
    if (geteuid() != 0) return;
    scheduler_.start();
    pdf_queue_ = "varnel_pdf_" + std::to_string(getpid());
    // The raw queue gets a location and a description, which the listing test expects in its info
    // text.
    scheduler_.script("add-file-queue", {kRawQueue, "-L", "Shelf 2", "-D", "Test queue"});
    scheduler_.script("add-pdf-queue", {pdf_queue_});
    scheduler_.script("add-file-queue", {kRefusingQueue, "-o", "printer-op-policy=refuse-documents"});
    int status = 0;
    run({"lpadmin", "-d", kRawQueue}, &status);
    // The /proof instance is stored in the lpoptions file under HOME, which start pointed at the
    // scheduler's directory.
    run({"lpoptions", "-p", std::string(kRawQueue) + "/proof", "-o", "print-quality=5"}, &status);
    ASSERT_EQ(status, 0);
    // Test input files live inside the scheduler directory.
    work_ = fs::path(scheduler_.dir()) / "work";
    fs::create_directories(work_);
  }
  static void TearDownTestSuite() { scheduler_.stop(); }
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "a private CUPS scheduler needs root";
  }

  static TestScheduler scheduler_;
  static std::string pdf_queue_;
  static fs::path work_;
  // Each test gets a fresh FakeApp; the scheduler and queues are shared by the whole suite.
  FakeApp app_;
};
TestScheduler CupsPrinting::scheduler_;
std::string CupsPrinting::pdf_queue_;
fs::path CupsPrinting::work_;

TEST_F(CupsPrinting, ListsQueuesWithTheirInstanceAndTheDefault) {
  Answer answer = call(app_, "printers_list", Json::object());
  ASSERT_FALSE(answer.rejected()) << answer.error;
  std::map<std::string, Json> by_name;
  for (const auto& entry : answer.json) by_name[entry["name"]] = entry;
  // Four entries: the three queues plus the /proof instance of the raw queue.
  ASSERT_EQ(by_name.size(), 4u) << answer.json.dump();
  EXPECT_EQ(by_name["varnel_raw"], (Json{{"name", "varnel_raw"},
                                         {"displayName", "varnel_raw"},
                                         {"isDefault", true},
                                         {"info", "Shelf 2 \xC2\xB7 Test queue \xC2\xB7 Local Raw Printer"}}));
  EXPECT_EQ(by_name["varnel_raw/proof"]["isDefault"], false);
  EXPECT_EQ(by_name[pdf_queue_]["isDefault"], false);
  // The PDF queue was added without a location or description, and its expected info begins with
  // the queue name instead.
  EXPECT_EQ(by_name[pdf_queue_]["info"], pdf_queue_ + " \xC2\xB7 Generic CUPS-PDF Printer (w/ options)");
}

TEST_F(CupsPrinting, PrintImagesSendsOnePdfOfExactSizeWithTheCopiesAsPages) {
  GdkPixbuf* first = test_picture(300, 450, true);  // 1 × 1.5 inches at 300 dpi
  GdkPixbuf* second = test_picture(600, 300, false);
  save_picture(first, work_ / "page-1.png", "png");
  save_picture(second, work_ / "page-2.PNG", "png");
  Json args = {{"paths", {(work_ / "page-1.png").string(), (work_ / "page-2.PNG").string()}},
               {"dpi", 300},
               {"options", options_for(kRawQueue, {{"copies", 2}, {"jobName", "Order #12\n"}, {"media", "4x6"}})}};
  Answer answer = call(app_, "print_images", args);
  ASSERT_FALSE(answer.rejected()) << answer.error;
  ASSERT_TRUE(answer.json.is_string());

  KeptJob job = wait_for_kept_job(scheduler_.dir(), kRawQueue, answer.json.get<std::string>());
  EXPECT_EQ(job.args["title"], "Order #12");
  EXPECT_EQ(job.args["copies"], "1");  // the copies are in the document
  EXPECT_EQ(job.options["media"], "custom_100x150mm_100x150mm");
  EXPECT_EQ(job.options["print-scaling"], "none");

  fs::path kept = fs::path(scheduler_.dir()) / "out" / (std::string(kRawQueue) + "-" + job.args["job-id"] + ".pdf");
  PdfFacts facts = pdf_facts(kept);
  EXPECT_EQ(facts.pages, 4);  // 1, 2, 1, 2
  // 100 mm / 25.4 × 72 = 283.46 pt wide; 150 mm gives 425.20 pt high.
  EXPECT_NEAR(facts.width_pt, 283.46, 0.01);
  EXPECT_NEAR(facts.height_pt, 425.20, 0.01);
  // Each picture sits on its page at 300 pixels per inch, and a repeated page reuses
  // the picture already in the document.
  // Columns: page num type width height color comp bpc enc interp object gen x-ppi y-ppi ...
  std::string images = run({"pdfimages", "-list", kept.string()});
  std::istringstream rows(images);
  std::vector<std::vector<std::string>> placed;
  for (std::string row; std::getline(rows, row);) {
    // Header and separator lines lack " image ", so only one row per placed picture remains.
    if (row.find(" image ") != std::string::npos) placed.push_back(words(row));
  }
  ASSERT_EQ(placed.size(), 4u) << images;
  for (const auto& row : placed) {
    EXPECT_EQ(row[12], "300") << images;
    EXPECT_EQ(row[13], "300") << images;
  }
  // Pages 1 and 3 showing the same object number means the repeated picture was stored once.
  EXPECT_EQ(placed[0][10], placed[2][10]) << images;
  EXPECT_EQ(placed[1][10], placed[3][10]) << images;
  EXPECT_NE(placed[0][10], placed[1][10]) << images;

  // The first page's picture is the file's colour channels, pixel for pixel.
  run({"pdfimages", "-png", "-f", "1", "-l", "1", kept.string(), (work_ / "extracted").string()});
  GError* error = nullptr;
  GdkPixbuf* extracted = gdk_pixbuf_new_from_file((work_ / "extracted-000.png").c_str(), &error);
  ASSERT_NE(extracted, nullptr) << error->message;
  EXPECT_EQ(gdk_pixbuf_get_width(extracted), 300);
  // The comparison uses colour channels only, because the extracted PNG carries no alpha while the
  // original has a transparent left half.
  EXPECT_TRUE(rgb_of(extracted) == rgb_of(first)) << "the page picture changed on its way into the document";
  g_object_unref(extracted);
  g_object_unref(first);
  g_object_unref(second);
}

TEST_F(CupsPrinting, PrintImagesNamesAStandardSheetAndReadsJpegPages) {
  GdkPixbuf* picture = test_picture(200, 100, false);
  save_picture(picture, work_ / "sheet.jpg", "jpeg");
  g_object_unref(picture);
  Json args = {{"paths", {(work_ / "sheet.jpg").string()}},
               {"dpi", 150},
               {"options", options_for(kRawQueue, {{"copies", 0}, {"jobName", ""}, {"paperWMm", 297.5}, {"paperHMm", 210.5}})}};
  Answer answer = call(app_, "print_images", args);
  ASSERT_FALSE(answer.rejected()) << answer.error;
  KeptJob job = wait_for_kept_job(scheduler_.dir(), kRawQueue, answer.json.get<std::string>());
  EXPECT_EQ(job.args["title"], "Varnel");
  EXPECT_EQ(job.options["media"], "iso_a4_210x297mm");
  fs::path kept = fs::path(scheduler_.dir()) / "out" / (std::string(kRawQueue) + "-" + job.args["job-id"] + ".pdf");
  PdfFacts facts = pdf_facts(kept);
  EXPECT_EQ(facts.pages, 1);
  // 297.5 mm / 25.4 × 72 = 843.31 pt; 210.5 mm gives 596.69 pt.
  EXPECT_NEAR(facts.width_pt, 843.31, 0.01);  // landscape, as laid out
  EXPECT_NEAR(facts.height_pt, 596.69, 0.01);
  std::string images = run({"pdfimages", "-list", kept.string()});
  // Searching from size() - 2 skips the output's final newline, so the slice is the last row, the
  // only picture.
  auto row = words(images.substr(images.rfind('\n', images.size() - 2) + 1));
  ASSERT_GE(row.size(), 14u) << images;
  EXPECT_EQ(row[12], "150") << images;
  EXPECT_EQ(row[13], "150") << images;
}

TEST_F(CupsPrinting, PrintPdfSubmitsTheFileByteForByteWithItsOptions) {
  fs::path pdf = work_ / "sheet.pdf";
  // 283.46 × 425.2 pt is the 100 × 150 mm page that options_for asks for.
  cairo_surface_t* surface = cairo_pdf_surface_create(pdf.c_str(), 283.46, 425.2);
  cairo_t* cr = cairo_create(surface);
  cairo_rectangle(cr, 10, 10, 100, 50);
  cairo_fill(cr);
  cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);

  // The instance name selects the raw queue, and the job then also carries the instance's
  // print-quality=5 from lpoptions.
  Json options = options_for(std::string(kRawQueue) + "/proof",
                             {{"copies", 3},
                              {"jobName", "Labels \xE2\x80\x94 batch 4"},
                              {"extraOptions", {"print-color-mode=monochrome", "InputSlot=Tray2"}}});
  Answer answer = call(app_, "print_pdf", Json{{"path", pdf.string()}, {"options", options}});
  ASSERT_FALSE(answer.rejected()) << answer.error;
  KeptJob job = wait_for_kept_job(scheduler_.dir(), kRawQueue, answer.json.get<std::string>());
  EXPECT_TRUE(job.document == read_file(pdf)) << "the document changed on its way to the printer";
  EXPECT_EQ(job.args["title"], "Labels \xE2\x80\x94 batch 4");
  // Unlike print_images, print_pdf passes the copies to the scheduler.
  EXPECT_EQ(job.args["copies"], "3");
  EXPECT_EQ(job.options["media"], "custom_100x150mm_100x150mm");
  EXPECT_EQ(job.options["print-scaling"], "none");
  EXPECT_EQ(job.options["multiple-document-handling"], "separate-documents-collated-copies");
  EXPECT_EQ(job.options["print-color-mode"], "monochrome");
  EXPECT_EQ(job.options["InputSlot"], "Tray2");
  EXPECT_EQ(job.options["print-quality"], "5");  // the instance's own setting
}

TEST_F(CupsPrinting, FailuresBeforeTheJobLeaveNothingInTheQueue) {
  std::ofstream(work_ / "broken.png") << "not a picture";
  // The count includes finished jobs, so every rejected call below must add no job at all.
  std::size_t jobs_before = jobs_of(kRawQueue).size();
  Json pages = {{"paths", {(work_ / "broken.png").string()}}, {"dpi", 300}, {"options", options_for(kRawQueue)}};
  Answer broken = call(app_, "print_images", pages);
  ASSERT_TRUE(broken.rejected());
  EXPECT_EQ(broken.error.rfind("Could not read page image: ", 0), 0u) << broken.error;

  pages["paths"] = {(work_ / "absent.png").string()};
  EXPECT_EQ(call(app_, "print_images", pages).error,
            "Could not read page image: No such file or directory (os error 2)");
  // page.gif is never written, yet the expected error is about the format, not a missing file.
  pages["paths"] = {(work_ / "page.gif").string()};
  EXPECT_EQ(call(app_, "print_images", pages).error,
            "Could not read page image: The image format could not be determined");
  // The paths still name page.gif; only the printer changes.
  pages["options"] = options_for("no_such_queue");
  EXPECT_EQ(call(app_, "print_images", pages).error, "Could not open printer \"no_such_queue\"");

  Json missing_pdf = {{"path", (work_ / "absent.pdf").string()}, {"options", options_for(kRawQueue)}};
  EXPECT_EQ(call(app_, "print_pdf", missing_pdf).error, "I/O error: No such file or directory (os error 2)");
  EXPECT_EQ(jobs_of(kRawQueue).size(), jobs_before);
}

TEST_F(CupsPrinting, ADocumentTheSchedulerRefusesCancelsItsJob) {
  std::ofstream(work_ / "small.pdf") << "%PDF-1.4\n";
  {
    // 9 << 20 is 9 MiB of padding, over the scheduler's 8 MiB request limit; the block closes the
    // stream so the file is complete before it is sent.
    std::ofstream(work_ / "large.pdf", std::ios::binary) << "%PDF-1.4\n" << std::string(9 << 20, ' ');
  }
  struct Case {
    const char* what;
    const char* queue;
    const char* file;
  };
  const Case cases[] = {
      // The upload fails: the test scheduler takes requests of up to 8 MiB.
      {"upload refused", kRawQueue, "large.pdf"},
      // The whole document arrives, and only the scheduler's answer refuses it.
      {"document refused", kRefusingQueue, "small.pdf"},
  };
  for (const auto& c : cases) {
    std::size_t jobs_before = jobs_of(c.queue).size();
    Answer answer =
        call(app_, "print_pdf", Json{{"path", (work_ / c.file).string()}, {"options", options_for(c.queue)}});
    ASSERT_TRUE(answer.rejected()) << c.what << ": a refused document was reported as printed";
    EXPECT_EQ(answer.error.rfind("The printer did not accept the print job: ", 0), 0u) << answer.error;
    auto jobs = jobs_of(c.queue);
    ASSERT_EQ(jobs.size(), jobs_before + 1) << c.what;
    // The map is ordered by id, so its last entry is the highest id, the job this call created.
    auto [id, state] = *jobs.rbegin();
    EXPECT_EQ(state, IPP_JSTATE_CANCELED) << c.what;
    // A canceled job must leave no document in the backend's output.
    EXPECT_FALSE(fs::exists(fs::path(scheduler_.dir()) / "out" / (std::string(c.queue) + "-" + std::to_string(id) + ".pdf")));
  }
}

TEST_F(CupsPrinting, ARenderingQueueTurnsTheRasterJobIntoPages) {
  GdkPixbuf* picture = test_picture(300, 300, false);
  save_picture(picture, work_ / "smoke.png", "png");
  g_object_unref(picture);
  Json args = {{"paths", {(work_ / "smoke.png").string()}},
               {"dpi", 300},
               {"options", options_for(pdf_queue_, {{"copies", 2}, {"jobName", "smoke"}})}};
  Answer answer = call(app_, "print_images", args);
  ASSERT_FALSE(answer.rejected()) << answer.error;

  // The answer is the job id as a string; the job must end as completed, not canceled or aborted.
  ASSERT_EQ(wait_for_job_end(pdf_queue_, std::stoi(answer.json.get<std::string>())), IPP_JSTATE_COMPLETED);
  fs::path rendered;
  // Takes the last .pdf listed; directory order is unspecified, so this relies on one rendered
  // file.
  for (const auto& entry : fs::directory_iterator(fs::path(scheduler_.dir()) / "pdf-out")) {
    if (entry.path().extension() == ".pdf") rendered = entry.path();
  }
  ASSERT_FALSE(rendered.empty()) << "cups-pdf wrote nothing";
  PdfFacts facts = pdf_facts(rendered);
  EXPECT_EQ(facts.pages, 2);
  // A one-point tolerance allows for the sizes cups-pdf writes after rendering.
  EXPECT_NEAR(facts.width_pt, 283.46, 1.0);
  EXPECT_NEAR(facts.height_pt, 425.2, 1.0);
}

// The CUPS library reads which server to use once per thread, so a call after the
// environment changed runs on a thread of its own.
Answer list_printers_on_new_thread() {
  Answer answer;
  // The lambda captures answer by reference, which stays valid because join waits before return.
  std::thread([&] {
    FakeApp app;
    answer = call(app, "printers_list", Json::object());
  }).join();
  return answer;
}

// Uses a scheduler of its own with no queues, not the suite's, so the listing must be an empty
// array.
TEST(CupsScheduler, AnEmptySchedulerListsNoPrinters) {
  if (geteuid() != 0) GTEST_SKIP() << "a private CUPS scheduler needs root";
  TestScheduler scheduler;
  scheduler.start();
  Answer answer = list_printers_on_new_thread();
  // Stops before asserting, since a failed ASSERT would return and skip the stop.
  scheduler.stop();
  ASSERT_FALSE(answer.rejected()) << answer.error;
  EXPECT_EQ(answer.json, Json::array());
}

TEST(CupsScheduler, NoSchedulerMeansThePrintersCannotBeListed) {
  char pattern[] = "/tmp/varnel-nocups-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  // An unset variable is saved as an empty string.
  std::string saved = getenv("CUPS_SERVER") ? getenv("CUPS_SERVER") : "";
  // Points at a socket in an empty directory where no scheduler listens.
  setenv("CUPS_SERVER", (std::string(pattern) + "/cups.sock").c_str(), 1);
  Answer answer = list_printers_on_new_thread();
  // An empty saved value unsets the variable, so a variable set to an empty string comes back
  // unset.
  saved.empty() ? unsetenv("CUPS_SERVER") : setenv("CUPS_SERVER", saved.c_str(), 1);
  // Nothing was created in the directory, so remove deletes it as an empty directory.
  fs::remove(pattern);
  EXPECT_EQ(answer.error, "Could not enumerate printers");
}

}  // namespace
}  // namespace varnel

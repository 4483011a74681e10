// The print commands' checks, paper matching and page lengths, without a printer.
#include <gtest/gtest.h>

#include <cmath>

#include "fake_app.h"
#include "printing/paper_sizes.h"
#include "printing/print_jobs.h"
#include "printing/print_options.h"

namespace varnel {
namespace {

using testing::call;
using testing::FakeApp;

// A valid options object. update() merges the overrides over it, so a case can replace one field
// or set it to null.
Json sheet_options(Json overrides = Json::object()) {
  Json options = {{"printer", "office"}, {"copies", 1},       {"jobName", "Order 12"},
                  {"paperWMm", 210},     {"paperHMm", 297}};
  options.update(overrides);
  return options;
}

// Drops one key so a case can test a missing field.
Json without(Json object, const char* key) {
  object.erase(key);
  return object;
}

// Arguments for print_images. By default there is one page at 300 dpi.
Json images_call(Json options, double dpi = 300, Json paths = Json::array({"/tmp/page-1.png"})) {
  return {{"paths", paths}, {"dpi", dpi}, {"options", options}};
}

struct RejectionCase {
  const char* what;
  const char* command;
  Json args;
  std::string expected;
};

// Every one of these fails before any printer is asked, so no scheduler is needed.
TEST(PrintCommands, RefuseBadArgumentsInOrderWithTheirTexts) {
  // One byte over the 512 that validate_printer_name accepts below.
  const std::string long_name(513, 'p');
  // Some cases carry a second fault to show which check runs first. A name starting with a dash
  // wins over dpi 3, dpi 10 wins over an empty page list, and an empty page list wins over zero
  // paper width. Copies must fit 0 to 4294967295, so -1 fails as a value while "2" fails as a
  // type.
  const std::vector<RejectionCase> cases = {
      {"missing printer", "print_images", images_call({{"copies", 1}, {"jobName", ""}, {"paperWMm", 1}, {"paperHMm", 1}}),
       "invalid args `options` for command `print_images`: missing field `printer`"},
      {"copies not a count", "print_pdf", {{"path", "/x.pdf"}, {"options", sheet_options({{"copies", -1}})}},
       "invalid args `options` for command `print_pdf`: invalid value for field `copies`: -1, expected an integer "
       "from 0 to 4294967295"},
      {"copies as text", "print_images", images_call(sheet_options({{"copies", "2"}})),
       "invalid args `options` for command `print_images`: invalid type for field `copies`: expected an unsigned "
       "integer, found string"},
      {"missing height", "print_images", images_call(without(sheet_options(), "paperHMm")),
       "invalid args `options` for command `print_images`: missing field `paperHMm`"},
      {"height as null", "print_images", images_call(sheet_options({{"paperHMm", nullptr}})),
       "invalid args `options` for command `print_images`: invalid type for field `paperHMm`: expected a number, "
       "found null"},
      {"name starting with a dash", "print_images", images_call(sheet_options({{"printer", "-oraw"}}), 3),
       "Invalid printer name"},
      {"empty name", "print_images", images_call(sheet_options({{"printer", ""}})), "Invalid printer name"},
      {"name with a tab", "print_pdf", {{"path", "/x.pdf"}, {"options", sheet_options({{"printer", "a\tb"}})}},
       "Invalid printer name"},
      {"name with a C1 control", "print_images", images_call(sheet_options({{"printer", "a\xC2\x85"}})),
       "Invalid printer name"},
      {"name of 513 bytes", "print_pdf", {{"path", "/x.pdf"}, {"options", sheet_options({{"printer", long_name}})}},
       "Invalid printer name"},
      {"dpi 10", "print_images", images_call(sheet_options(), 10, Json::array()), "Invalid raster DPI"},
      {"dpi 5000", "print_images", images_call(sheet_options(), 5000), "Invalid raster DPI"},
      {"no pages", "print_images", images_call(sheet_options({{"paperWMm", 0}}), 300, Json::array()),
       "Nothing to print"},
      {"no paper", "print_images", images_call(sheet_options({{"paperWMm", 0}})), "Invalid paper size"},
      {"paper beyond a PDF page", "print_pdf", {{"path", "/x.pdf"}, {"options", sheet_options({{"paperHMm", 6000}})}},
       "Invalid paper size"},
      {"option without a value", "print_images",
       images_call(sheet_options({{"extraOptions", {"MediaType=Glossy", "Duplex"}}})),
       "Invalid printer option \"Duplex\": expected name=value"},
      {"option name like a flag", "print_pdf",
       {{"path", "/x.pdf"}, {"options", sheet_options({{"extraOptions", {"-d=other"}}})}},
       "Invalid printer option name \"-d\""},
      {"option name with a space", "print_images", images_call(sheet_options({{"extraOptions", {"a b=1"}}})),
       "Invalid printer option name \"a b\""},
      {"option value with a newline", "print_images", images_call(sheet_options({{"extraOptions", {"a=1\nb=2"}}})),
       "Invalid value for printer option \"a\""},
  };
  FakeApp app;
  for (const auto& c : cases) {
    Answer answer = call(app, c.command, c.args);
    // ASSERT stops the loop at the first case that is not rejected and names it.
    ASSERT_TRUE(answer.rejected()) << c.what;
    EXPECT_EQ(answer.error, c.expected) << c.what;
  }
}

// An unknown key and a null media are both ignored, and copies given as 3.0 is read as 3.
TEST(PrintOptions, UnknownKeysAreIgnoredAndOptionalOnesDefault) {
  auto options = read_print_options(sheet_options({{"colour", "red"}, {"media", nullptr}}));
  ASSERT_TRUE(options.ok()) << options.error();
  EXPECT_FALSE(options->media.has_value());
  EXPECT_TRUE(options->extra_options.empty());
  auto whole = read_print_options(sheet_options({{"copies", 3.0}, {"media", "A4"}, {"extraOptions", {"a=b"}}}));
  ASSERT_TRUE(whole.ok()) << whole.error();
  EXPECT_EQ(whole->copies, 3u);
  EXPECT_EQ(whole->media, "A4");
  EXPECT_EQ(whole->extra_options, std::vector<std::string>{"a=b"});
}

// Non-ASCII letters and slashes pass, while DEL fails like the control bytes in the table above.
TEST(PrintOptions, PrinterNamesOfUpTo512BytesPass) {
  EXPECT_EQ(validate_printer_name(std::string(512, 'p')), std::nullopt);
  EXPECT_EQ(validate_printer_name("Office_Laser/proof"), std::nullopt);
  EXPECT_EQ(validate_printer_name("Bürodrucker"), std::nullopt);
  EXPECT_EQ(validate_printer_name("a\x7f"), "Invalid printer name");
}

// Zero asks for one copy, and anything over 999 is cut to 999.
TEST(PrintOptions, CopiesAreClampedToOneTo999) {
  EXPECT_EQ(effective_copies(0), 1u);
  EXPECT_EQ(effective_copies(7), 7u);
  EXPECT_EQ(effective_copies(5000), 999u);
}

// The CR, LF and escape bytes and the trailing two-byte sequence are dropped, but the visible
// "[31m" stays. A name with nothing left becomes "Varnel".
TEST(PrintOptions, JobNamesLoseControlsAndStayWithin255Bytes) {
  EXPECT_EQ(clean_job_name(""), "Varnel");
  EXPECT_EQ(clean_job_name("\n\t"), "Varnel");
  EXPECT_EQ(clean_job_name("Order #12\r\n\x1b[31m\xC2\x9B"), "Order #12[31m");
  // 130 two-byte characters are 260 bytes: cut to 127 whole characters, not 255 bytes.
  std::string umlauts;
  for (int i = 0; i < 130; ++i) umlauts += "\xC3\xBC";
  EXPECT_EQ(clean_job_name(umlauts), umlauts.substr(0, 254));
  // Single-byte text is cut at exactly 255 bytes.
  EXPECT_EQ(clean_job_name(std::string(300, 'j')), std::string(255, 'j'));
}

// Each entry splits at its first "=", so "a=b=c" gives the value "b=c", and an empty value is
// allowed. An empty name, a leading underscore or a ";" in the name fails.
TEST(PrintOptions, ExtraOptionsSplitIntoPairs) {
  auto pairs = parse_extra_options({"InputSlot=Tray2", "print-color-mode=monochrome", "x.y_z=", "a=b=c"});
  ASSERT_TRUE(pairs.ok()) << pairs.error();
  std::vector<PrinterOption> expected = {
      {"InputSlot", "Tray2"}, {"print-color-mode", "monochrome"}, {"x.y_z", ""}, {"a", "b=c"}};
  EXPECT_EQ(*pairs, expected);
  EXPECT_FALSE(parse_extra_options({"=x"}).ok());
  EXPECT_FALSE(parse_extra_options({"_a=x"}).ok());
  EXPECT_FALSE(parse_extra_options({"a;rm=x"}).ok());
}

struct PaperCase {
  double width, height;
  std::string media;
};

// A sheet takes a standard name when each side, in either orientation, is less than 1 mm off:
// 148.6 matches 148, but 211 against 210 does not. Other sheets get a custom name with the short
// side first and at most two decimals, so 100.254 becomes 100.25.
TEST(PaperSizes, SheetsWithinOneMillimetreTakeTheStandardName) {
  const std::vector<PaperCase> cases = {
      {210.4, 296.5, "iso_a4_210x297mm"},
      {297.5, 210.5, "iso_a4_210x297mm"},  // landscape
      {297, 211, "custom_211x297mm_211x297mm"},  // exactly 1 mm off
      {100, 150, "custom_100x150mm_100x150mm"},
      {152.4, 101.6, "custom_101.6x152.4mm_101.6x152.4mm"},
      {100.254, 150.5, "custom_100.25x150.5mm_100.25x150.5mm"},
      {215.9, 279.4, "na_letter_8.5x11in"},
      {355.6, 215.9, "na_legal_8.5x14in"},
      {279.4, 431.8, "na_ledger_11x17in"},
      {297, 420, "iso_a3_297x420mm"},
      {148.6, 210.2, "iso_a5_148x210mm"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(media_for_sheet(c.width, c.height), c.media) << c.width << " x " << c.height;
  }
}

// Points are pixels / dpi × 72, and millimetres / 25.4 × 72. For example, 215.9 mm is 8.5 in,
// which is 612 points.
TEST(PaperSizes, PagePicturesSpanTheirPixelsAt72PointsPerInch) {
  // 2550 × 3300 pixels at 300 dpi are a US Letter page: 612 × 792 points.
  EXPECT_DOUBLE_EQ(pixels_to_points(2550, 300), 612);
  EXPECT_DOUBLE_EQ(pixels_to_points(3300, 300), 792);
  EXPECT_NEAR(mm_to_points(215.9), 612, 1e-9);
  EXPECT_NEAR(mm_to_points(100), 283.4645669, 1e-6);
}

// The user's extra options come first, then the program's media, print-scaling and copies, and the
// duplicate print-scaling is kept. A raster job sends copies 1, while a PDF job sends the clamped
// count (5000 becomes 999) plus collated separate documents.
TEST(PrintJobs, ProgramOptionsComeAfterTheUsersAndCarryCopiesByDocumentKind) {
  PrintOptions options;
  options.copies = 5000;
  options.paper_w_mm = 100;
  options.paper_h_mm = 150;
  std::vector<PrinterOption> extra = {{"print-scaling", "fit"}, {"MediaType", "Glossy"}};
  std::vector<PrinterOption> raster = {{"print-scaling", "fit"},
                                       {"MediaType", "Glossy"},
                                       {"media", "custom_100x150mm_100x150mm"},
                                       {"print-scaling", "none"},
                                       {"copies", "1"}};
  EXPECT_EQ(job_options(options, extra, PrintDocument::Raster), raster);
  auto pdf = job_options(options, {}, PrintDocument::Pdf);
  std::vector<PrinterOption> expected_pdf = {{"media", "custom_100x150mm_100x150mm"},
                                             {"print-scaling", "none"},
                                             {"copies", "999"},
                                             {"multiple-document-handling", "separate-documents-collated-copies"}};
  EXPECT_EQ(pdf, expected_pdf);
}

// Empty parts are skipped and the rest are joined with a separator. When every part is empty there
// is no text at all.
TEST(PrintJobs, PrinterInfoJoinsTheKnownParts) {
  EXPECT_EQ(join_printer_info({"", "", "HP LaserJet"}), "HP LaserJet");
  EXPECT_EQ(join_printer_info({"Shelf 2", "Front desk", "HP LaserJet"}),
            "Shelf 2 \xC2\xB7 Front desk \xC2\xB7 HP LaserJet");
  EXPECT_EQ(join_printer_info({"", "", ""}), std::nullopt);
}

}  // namespace
}  // namespace varnel

// Header and footer texts, samples and their persistence.
#include <gtest/gtest.h>

#include <QFontDatabase>

#include "print/headerfooter.h"
#include "print/printstate.h"
#include "printtestutil.h"

using namespace ombrix;
using namespace ombrix::print;

namespace {

// Builds a request with only the file, load mode, current page and total page count set; every
// other field keeps its default.
PrintRequest request(const QString &file, int32_t loadMode, int32_t page, int32_t total) {
  PrintRequest r;
  r.PicFileName = file;
  r.LoadMode = loadMode;
  r.PicCurrentPageNumber = page;
  r.PicTotalPageNumber = total;
  return r;
}

// Builds a caption record from type, alignment and line feed count. The custom text defaults to
// "My image", the same text the default footer carries.
HeaderFooterSettings caption(int32_t type, int32_t align, int32_t top, const QString &custom = "My image") {
  HeaderFooterSettings s;
  s.CaptionType = type;
  s.AlignType = align;
  s.TopPosition = top;
  s.CustomText = custom;
  return s;
}

}  // namespace

// The Part's figures, word for word.
TEST(HeaderFooterText, PartFigures) {
  // A single-page JPEG printed in current-page mode, so its page part reads "(1/1)".
  const PrintRequest jpg = request("/Pics/a.jpg", kLoadCurrentPage, 1, 1);
  // The results follow the centred form "|" + line feeds + text + "|". The default header gives
  // two line feeds and an empty caption. The default footer gives two line feeds and the bare file
  // name.
  EXPECT_EQ(buildHeaderFooterText(defaultHeaderSettings(), jpg), "|\n\n|");
  EXPECT_EQ(buildHeaderFooterText(defaultFooterSettings(), jpg), "|\n\na.jpg|");

  // Type 3 with left alignment and no line feeds: the name, "(page/total)" and the custom text,
  // with the two bars after the text.
  EXPECT_EQ(buildHeaderFooterText(caption(3, 0, 0), request("/Pics/a.jpg", kLoadCurrentPage, 2, 5)),
            "a.jpg (2/5) My image||");
  // In all-pages mode the page number is written as the literal "%d", so type 6 with centre
  // alignment gives "|/Pics/a.tif (%d/5)|".
  EXPECT_EQ(buildHeaderFooterText(caption(6, 2, 0), request("/Pics/a.tif", kLoadAllPages, 1, 5)),
            "|/Pics/a.tif (%d/5)|");
  // Alignment 3 is outside 0 to 2 and behaves like any unknown alignment: the bare text with no
  // bars. Type 13 joins the custom text, the folder with its trailing slash, the name and the page
  // part with single spaces.
  EXPECT_EQ(buildHeaderFooterText(caption(13, 3, 0, "X"), jpg), "X /Pics/ a.jpg (1/1)");
  // Right alignment puts both bars first, then the three line feeds, then the text.
  EXPECT_EQ(buildHeaderFooterText(caption(1, 1, 3), jpg), "||\n\n\na.jpg");
}

// Every caption type in both page modes, with each alignment and line feed count.
TEST(HeaderFooterText, AllTypesAlignmentsAndLineFeeds) {
  // Page 2 of 5 of /data/scans/fax.tif, custom text "Note"; "P" stands for the page.
  const QStringList captions = {
      "",
      "fax.tif",
      "fax.tif (P/5)",
      "fax.tif (P/5) Note",
      "fax.tif Note",
      "/data/scans/fax.tif",
      "/data/scans/fax.tif (P/5)",
      "/data/scans/fax.tif (P/5) Note",
      "/data/scans/fax.tif Note",
      "Note",
      "Note (P/5)",
      "Note fax.tif",
      "Note fax.tif (P/5)",
      "Note /data/scans/ fax.tif (P/5)",
      "(P/5) Note",
  };
  // The table is indexed by caption type, so it needs exactly one entry per type.
  ASSERT_EQ(captions.size(), kCaptionTypeCount);
  struct Mode {
    int32_t loadMode;
    QString page;
  };
  // In current-page mode "P" becomes "2", in all-pages mode it becomes "%d", and in any other mode
  // (0 or 7) it becomes empty. Type 2 then reads "fax.tif (/5)".
  for (const Mode &mode :
       {Mode{kLoadCurrentPage, "2"}, Mode{kLoadAllPages, "%d"}, Mode{0, ""}, Mode{7, ""}}) {
    const PrintRequest r = request("/data/scans/fax.tif", mode.loadMode, 2, 5);
    for (int32_t type = 0; type < kCaptionTypeCount; ++type) {
      const QString text = QString(captions[type]).replace("P", mode.page);
      // A negative count gives no line feeds, the same as 0, because of the std::max on the next
      // line.
      for (int32_t top : {0, 1, 3, -4}) {
        const QString lines(std::max(top, 0), u'\n');
        const HeaderFooterSettings s = caption(type, 0, top, "Note");
        // The two bars split the text into three parts, and the alignment picks the part the text
        // sits in: left gives text+"||", right gives "||"+text, centre gives "|"+text+"|". An
        // unknown alignment (-1) drops both the bars and the line feeds.
        HeaderFooterSettings right = s, center = s, none = s;
        right.AlignType = 1;
        center.AlignType = 2;
        none.AlignType = -1;
        // Names the type, mode and count in each failure message, since one assertion covers 240
        // combinations.
        const QString where = QString("type %1 mode %2 top %3").arg(type).arg(mode.loadMode).arg(top);
        EXPECT_EQ(buildHeaderFooterText(s, r), lines + text + "||") << where.toStdString();
        EXPECT_EQ(buildHeaderFooterText(right, r), "||" + lines + text) << where.toStdString();
        EXPECT_EQ(buildHeaderFooterText(center, r), "|" + lines + text + "|") << where.toStdString();
        EXPECT_EQ(buildHeaderFooterText(none, r), text) << where.toStdString();
      }
    }
  }
}

// Types outside 0 to 14 give an empty caption. With centre alignment and one line feed the result
// is "|\n|".
TEST(HeaderFooterText, UnknownTypesAndExtremeValues) {
  const PrintRequest r = request("/Pics/a.jpg", kLoadCurrentPage, 1, 1);
  for (int32_t type : {-1, 15, 99}) EXPECT_EQ(buildHeaderFooterText(caption(type, 2, 1), r), "|\n|") << type;
  // A huge line feed count is capped rather than building a text of gigabytes.
  EXPECT_EQ(buildHeaderFooterText(caption(1, 0, 2'000'000'000), r).size(), kMaxTopPosition + 5 + 2);
  // A name without a folder, an empty name, and a folder alone.
  EXPECT_EQ(buildHeaderFooterText(caption(5, 3, 0), request("a.jpg", kLoadCurrentPage, 1, 1)), "a.jpg");
  // An empty file name leaves both the folder and the name empty, but type 13 still puts a space
  // after each, so three spaces come before "(1/1)".
  EXPECT_EQ(buildHeaderFooterText(caption(13, 3, 0), request("", kLoadCurrentPage, 1, 1)),
            "My image   (1/1)");
  // A path that ends in a slash is printed as it is, and a total of 0 is not checked, so "(3/0)"
  // appears.
  EXPECT_EQ(buildHeaderFooterText(caption(6, 3, 0), request("/Pics/", kLoadCurrentPage, 3, 0)),
            "/Pics/ (3/0)");
}

// The samples show the current page in every load mode and neither line feeds nor sections.
TEST(HeaderFooterText, SampleUsesTheCurrentPage) {
  // Whatever the load mode, the sample shows the real current page 4, not "%d" and not an empty
  // page.
  for (int32_t mode : {kLoadCurrentPage, kLoadAllPages, 0}) {
    EXPECT_EQ(headerFooterSample(caption(7, 1, 3, "Z"), request("/Pics/a.tif", mode, 4, 9)),
              "/Pics/a.tif (4/9) Z");
  }
}

// BuildHeaderText and BuildFooterText read the request and the records from the global printState.
// The state is reset first so that earlier tests leave nothing behind, and the footer keeps its
// default record.
TEST(HeaderFooterText, ComponentBuildersUseTheSharedState) {
  printtest::resetState();
  PrintState &st = printState();
  st.Request = request("/Pics/b.png", kLoadAllPages, 1, 3);
  st.HeaderSettings = caption(2, 0, 0);
  EXPECT_EQ(BuildHeaderText(), "b.png (%d/3)||");
  EXPECT_EQ(BuildFooterText(), "|\n\nb.png|");
  // Entry numbers are padded to two characters, so entry 0 has two spaces before its text and
  // entry 14 has one.
  EXPECT_EQ(captionTypeEntries().front(), "0  None");
  EXPECT_EQ(captionTypeEntries().back(), "14 [Page/TotalPage] + [CustomText]");
  EXPECT_EQ(alignTypeEntries(), QStringList({"Left", "Right", "Center"}));
}

// Each test starts from a store whose header, footer and rotate sections have been deleted.
class HeaderFooterStore : public ::testing::Test {
 protected:
  void SetUp() override { store = printtest::freshStore(); }
  clsAppSettings store;
};

// With no keys stored, loading returns the default record passed in, field by field.
TEST_F(HeaderFooterStore, NothingStoredGivesTheDefaults) {
  EXPECT_TRUE(loadHeaderFooterSettings(store, kHeaderSection, defaultHeaderSettings())
                  .sameSettings(defaultHeaderSettings()));
  const HeaderFooterSettings footer =
      loadHeaderFooterSettings(store, kFooterSection, defaultFooterSettings());
  EXPECT_TRUE(footer.sameSettings(defaultFooterSettings()));
  EXPECT_EQ(footer.CaptionType, 1);
  EXPECT_EQ(footer.FontName, "Arial");
  EXPECT_EQ(footer.FontSize, 10);
  EXPECT_EQ(footer.FontWeight, 400);
  EXPECT_EQ(footer.CustomText, "My image");
  EXPECT_EQ(footer.AlignType, 2);
  EXPECT_EQ(footer.TopPosition, 2);
}

TEST_F(HeaderFooterStore, RoundTripWithKeysTypesAndOrder) {
  // The font name is taken from an installed family, because a name the system does not know loads
  // as "Arial".
  const QStringList families = QFontDatabase::families();
  ASSERT_FALSE(families.isEmpty());
  HeaderFooterSettings s;
  s.FontBold = true;
  s.FontItalic = true;
  s.FontName = families.last();
  s.FontSize = 14;
  s.FontStrikethrough = true;
  s.FontUnderline = true;
  s.FontCharset = 2;
  s.FontWeight = 700;
  // FontColor 0x0000FF must come back as the DWORD 0xFF, as checked at the end of this test.
  s.FontColor = 0x0000FF;
  s.CaptionType = 14;
  s.CustomText = "Ünïcode – text";
  s.AlignType = 1;
  s.TopPosition = 0;
  saveHeaderFooterSettings(store, kHeaderSection, s);
  // Writing the footer as well shows that the two sections are kept apart.
  saveHeaderFooterSettings(store, kFooterSection, defaultFooterSettings());

  EXPECT_TRUE(loadHeaderFooterSettings(store, kHeaderSection, defaultHeaderSettings()).sameSettings(s));
  EXPECT_TRUE(loadHeaderFooterSettings(store, kFooterSection, defaultFooterSettings())
                  .sameSettings(defaultFooterSettings()));

  // The keys come back in the order the save writes them, and the test expects that exact order.
  QStringList keys;
  store.GetAllKeys(kHeaderSection, keys);
  EXPECT_EQ(keys, QStringList({"FontBold", "FontItalic", "FontName", "FontSize", "FontStrikethrough",
                               "FontUnderline", "FontCharset", "FontWeight", "FontColor", "CaptionType",
                               "CustomText", "AlignType", "TopPosition"}));
  // Booleans are stored as REG_SZ "True" with a closing null character; numbers are stored as a
  // four-byte little-endian DWORD.
  const printtest::RawValue bold = printtest::rawValue(kHeaderSection, "FontBold");
  EXPECT_EQ(bold.type, win::REG_SZ);
  EXPECT_EQ(bold.data, printtest::sz("True"));
  const printtest::RawValue size = printtest::rawValue(kHeaderSection, "FontSize");
  EXPECT_EQ(size.type, win::REG_DWORD);
  EXPECT_EQ(size.data, printtest::dword(14));
  EXPECT_EQ(printtest::rawValue(kHeaderSection, "FontColor").data, printtest::dword(0xFF));
  EXPECT_EQ(printtest::rawValue(kHeaderSection, "CustomText").type, win::REG_SZ);
}

// Values the program cannot use load as the default or the nearest valid value, and an unchanged
// record leaves them (and a usable value in another stored form) as they were; a value the user
// changes is written.
TEST_F(HeaderFooterStore, UnusableStoredValues) {
  // Each case writes one raw value with its registry type and then checks the loaded field with
  // its predicate.
  struct Case {
    const char *key;
    uint32_t type;
    QByteArray data;
    std::function<bool(const HeaderFooterSettings &)> loaded;
  };
  const std::vector<Case> cases = {
      {"CaptionType", win::REG_DWORD, printtest::dword(99), [](auto &s) { return s.CaptionType == 1; }},
      {"AlignType", win::REG_DWORD, printtest::dword(-1), [](auto &s) { return s.AlignType == 2; }},
      {"FontName", win::REG_SZ, printtest::sz("No Such Font Family 123"),
       [](auto &s) { return s.FontName == "Arial"; }},
      {"FontSize", win::REG_DWORD, printtest::dword(-12), [](auto &s) { return s.FontSize == 10; }},
      {"FontSize", win::REG_DWORD, printtest::dword(100000),
       [](auto &s) { return s.FontSize == kMaxFontSize; }},
      {"FontSize", win::REG_SZ, printtest::sz("large"), [](auto &s) { return s.FontSize == 10; }},
      {"FontWeight", win::REG_DWORD, printtest::dword(0), [](auto &s) { return s.FontWeight == 400; }},
      {"FontWeight", win::REG_DWORD, printtest::dword(5000), [](auto &s) { return s.FontWeight == 1000; }},
      {"FontCharset", win::REG_DWORD, printtest::dword(70000), [](auto &s) { return s.FontCharset == 0; }},
      {"FontColor", win::REG_DWORD, printtest::dword(0x7F000000), [](auto &s) { return s.FontColor == 0; }},
      {"FontBold", win::REG_SZ, printtest::sz("maybe"), [](auto &s) { return !s.FontBold; }},
      {"FontBold", win::REG_BINARY, QByteArray("\x01", 1), [](auto &s) { return !s.FontBold; }},
      {"TopPosition", win::REG_DWORD, printtest::dword(-3), [](auto &s) { return s.TopPosition == 0; }},
      {"TopPosition", win::REG_DWORD, printtest::dword(2'000'000'000),
       [](auto &s) { return s.TopPosition == kMaxTopPosition; }},
      {"TopPosition", win::REG_SZ, printtest::sz("7"), [](auto &s) { return s.TopPosition == 7; }},
      {"FontSize", win::REG_SZ, printtest::sz("10.5"), [](auto &s) { return s.FontSize == 10.5; }},
      {"CustomText", win::REG_DWORD, printtest::dword(5), [](auto &s) { return s.CustomText == "My image"; }},
  };
  // For each case: a fresh store gets the raw value and the record is loaded and saved unchanged.
  // The raw value must keep its type and bytes. For example, CaptionType 99 loads as 1 yet stays
  // 99 on disk, and a FontSize of 100000 loads as kMaxFontSize. A REG_SZ "7" or "10.5" is read as
  // the number.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key);
    store = printtest::freshStore();
    printtest::setRaw(kFooterSection, c.key, c.type, c.data);
    HeaderFooterSettings s = loadHeaderFooterSettings(store, kFooterSection, defaultFooterSettings());
    EXPECT_TRUE(c.loaded(s));
    saveHeaderFooterSettings(store, kFooterSection, s);
    const printtest::RawValue raw = printtest::rawValue(kFooterSection, c.key);
    EXPECT_EQ(raw.type, c.type);
    EXPECT_EQ(raw.data, c.data);
    // Every other key was missing and got its default.
    QStringList keys;
    store.GetAllKeys(kFooterSection, keys);
    // The 12 keys that were missing are written with their defaults, so all 13 keys exist.
    EXPECT_EQ(keys.size(), 13);
  }

  // The user changes the value: it is written.
  store = printtest::freshStore();
  // The unusable value 99 loads as 1. Once the field is set to 4, the save writes 4 over the
  // stored 99.
  printtest::setRaw(kFooterSection, "CaptionType", win::REG_DWORD, printtest::dword(99));
  HeaderFooterSettings s = loadHeaderFooterSettings(store, kFooterSection, defaultFooterSettings());
  s.CaptionType = 4;
  saveHeaderFooterSettings(store, kFooterSection, s);
  EXPECT_EQ(printtest::rawValue(kFooterSection, "CaptionType").data, printtest::dword(4));
}

// savePrintDialogSettings and loadPrintDialogSettings move printState through the store.
// RotateAngle 4550 comes back unchanged, the footer's CaptionType keeps its default 1, and the
// store's AppName is the component's name.
TEST_F(HeaderFooterStore, ComponentLoadAndSaveUseTheStateAndTheSections) {
  printtest::resetState();
  printState().HeaderSettings.CaptionType = 9;
  printState().FooterSettings.TopPosition = 5;
  printState().Rotation.RotateAngle = 4550;
  savePrintDialogSettings(store);
  printtest::resetState();
  loadPrintDialogSettings(store);
  EXPECT_EQ(printState().HeaderSettings.CaptionType, 9);
  EXPECT_EQ(printState().FooterSettings.TopPosition, 5);
  EXPECT_EQ(printState().FooterSettings.CaptionType, 1);
  EXPECT_EQ(printState().Rotation.RotateAngle, 4550);
  EXPECT_EQ(store.AppName(), "Comp_ztPrint_10");
}

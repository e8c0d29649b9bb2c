// clsAppSettings and clsRegistry over the real registry database.
#include <gtest/gtest.h>

#include "platform/runtime/componenterror.h"
#include "platform/win/registry.h"
#include "settings/clsappsettings.h"
#include "settings/clsregistry.h"

using namespace ombrix;

namespace {

// Runs f and returns the number of the ComponentError it raised (0 when none).
template <typename F>
int32_t errorOf(F &&f, QString *description = nullptr, QString *source = nullptr) {
  // Only ComponentError is caught. Any other exception leaves the test. description and source are
  // filled only when pointers are given.
  try {
    f();
  } catch (const ComponentError &e) {
    if (description) *description = e.description();
    if (source) *source = e.source();
    return e.number();
  }
  // 0 means f returned without raising.
  return 0;
}

// Writes straight through win::RegKey, past the classes under test. A failed ASSERT here returns
// from this helper only, not from the calling test.
void rawWrite(uint32_t hive, const QString &path, const QString &name, uint32_t type, const QByteArray &data) {
  win::RegKey k;
  ASSERT_EQ(k.create(hive, path), win::kSuccess);
  ASSERT_EQ(k.setValue(name, type, data), win::kSuccess);
}

// False when the key cannot be opened or the value is missing. type and data may be null for a
// plain existence check.
bool rawRead(uint32_t hive, const QString &path, const QString &name, uint32_t *type, QByteArray *data) {
  win::RegKey k;
  return k.open(hive, path) == win::kSuccess && k.queryValue(name, type, data) == win::kSuccess;
}

}  // namespace

// A fresh object has local machine, the "Software" branch and the default company and app names. A
// save without Init therefore lands under Software\MyCompany\MyApplication\Sec.
TEST(AppSettings, DefaultsAndInitValidation) {
  clsAppSettings s;
  EXPECT_EQ(s.RootKey(), eSettingsRoot_HKeyLocalMachine);
  EXPECT_EQ(s.MainBranch(), "Software");
  s.SaveSetting("Sec", "K", Variant(QStringLiteral("v")));
  EXPECT_TRUE(rawRead(win::HKEY_LOCAL_MACHINE, "Software\\MyCompany\\MyApplication\\Sec", "K", nullptr, nullptr));

  QString description, source;
  // Init checks the company name first: an empty one raises and changes nothing. An empty app name
  // raises only after the new company name was kept, as the reads below show.
  EXPECT_EQ(errorOf([&] { s.Init("", "Ombrix 1"); }, &description, &source), eErrAppSettings_InvalidCompanyName);
  EXPECT_EQ(description, "Invalid CompanyName value");
  EXPECT_EQ(source, "ztRegctl.clsAppSettings");
  EXPECT_EQ(s.CompanyName(), "MyCompany");
  EXPECT_EQ(s.AppName(), "MyApplication");
  EXPECT_EQ(errorOf([&] { s.Init("Zentrel", ""); }), eErrAppSettings_InvalidAppName);
  EXPECT_EQ(s.CompanyName(), "Zentrel");
  EXPECT_EQ(s.AppName(), "MyApplication");

  // Both rejected root values raise InvalidRootKey, as do an empty branch and an empty app name.
  // RootKey stays at local machine afterwards, while current user is accepted.
  EXPECT_EQ(errorOf([&] { s.setRootKey(0x80000000u); }), eErrAppSettings_InvalidRootKey);
  EXPECT_EQ(errorOf([&] { s.setRootKey(0x80000003u); }), eErrAppSettings_InvalidRootKey);
  EXPECT_EQ(errorOf([&] { s.setMainBranch(""); }), eErrAppSettings_InvalidMainBranch);
  EXPECT_EQ(errorOf([&] { s.setAppName(""); }), eErrAppSettings_InvalidAppName);
  EXPECT_EQ(s.RootKey(), eSettingsRoot_HKeyLocalMachine);
  s.setRootKey(eSettingsRoot_HKeyCurrentUser);
  EXPECT_EQ(s.RootKey(), eSettingsRoot_HKeyCurrentUser);
}

TEST(AppSettings, StoredFormsAndReadBack) {
  clsAppSettings s;
  s.Init("Zentrel", "Ombrix 1");
  const QString sec = "Software\\Zentrel\\Ombrix 1\\Forms";
  struct Case { const char *key; Variant in; uint32_t type; QByteArray data; Variant back; };
  // Text, Booleans and dates are stored as REG_SZ with a trailing NUL ("True" takes 5 bytes).
  // Numbers become little-endian REG_DWORD after rounding halves to even, and int16 -2 is
  // sign-extended to fe ff ff ff. Empty is stored as 0.
  const Case cases[] = {
      {"bool", Variant(true), win::REG_SZ, QByteArray("True\0", 5), Variant(QStringLiteral("True"))},
      {"digits", Variant(QStringLiteral("0042")), win::REG_SZ, QByteArray("0042\0", 5), Variant(QStringLiteral("0042"))},
      {"half", Variant(2.5), win::REG_DWORD, QByteArray("\x02\0\0\0", 4), Variant(int32_t(2))},
      {"half2", Variant(3.5), win::REG_DWORD, QByteArray("\x04\0\0\0", 4), Variant(int32_t(4))},
      {"neg", Variant(int16_t(-2)), win::REG_DWORD, QByteArray("\xfe\xff\xff\xff", 4), Variant(int32_t(-2))},
      {"empty", Variant(), win::REG_DWORD, QByteArray("\0\0\0\0", 4), Variant(int32_t(0))},
      {"date", Variant(AutomationDate::fromParts(2024, 5, 6, 7, 8, 9)), win::REG_SZ,
       QByteArray("2024-05-06 07:08:09\0", 20), Variant(QStringLiteral("2024-05-06 07:08:09"))},
  };
  for (const Case &c : cases) {
    // A non-const copy, because SaveSetting may replace the Variant it is given with the converted
    // value.
    Variant v = c.in;
    s.SaveSetting("Forms", c.key, v);
    uint32_t type = 0;
    QByteArray data;
    ASSERT_TRUE(rawRead(win::HKEY_LOCAL_MACHINE, sec, c.key, &type, &data)) << c.key;
    EXPECT_EQ(type, c.type) << c.key;
    EXPECT_EQ(data, c.data) << c.key;
    // Reading back gives a string for REG_SZ and an int32 for REG_DWORD, so a Boolean or a date
    // comes back as its text.
    EXPECT_EQ(s.GetSetting("Forms", c.key), c.back) << c.key;
  }
  // A variable passed by reference holds the stored integer afterwards.
  Variant v(2.5);
  // After saving 2.5, the caller's variable holds int32 2, the rounded value that was stored.
  s.SaveSetting("Forms", "ref", v);
  EXPECT_EQ(v, Variant(int32_t(2)));
}

TEST(AppSettings, DefaultsForMissingAndForeignValues) {
  clsAppSettings s;
  s.Init("Zentrel", "Ombrix 1");
  // Without a given default, a missing value reads as an empty string.
  EXPECT_EQ(s.GetSetting("Nowhere", "x"), Variant(QString()));
  EXPECT_EQ(s.GetSetting("Nowhere", "x", Variant(false)), Variant(false));
  const QString sec = "Software\\Zentrel\\Ombrix 1\\Foreign";
  rawWrite(win::HKEY_LOCAL_MACHINE, sec, "bin", win::REG_BINARY, "\x01\x02");
  rawWrite(win::HKEY_LOCAL_MACHINE, sec, "exp", win::REG_EXPAND_SZ, QByteArray("%HOME%\0", 7));
  rawWrite(win::HKEY_LOCAL_MACHINE, sec, "nobytes", win::REG_SZ, QByteArray());
  // Values stored as types that GetSetting does not read, such as binary and expandable strings,
  // fall back to the default, as a missing name does.
  EXPECT_EQ(s.GetSetting("Foreign", "bin", Variant(int32_t(9))), Variant(int32_t(9)));
  EXPECT_EQ(s.GetSetting("Foreign", "exp", Variant(int32_t(9))), Variant(int32_t(9)));
  EXPECT_EQ(s.GetSetting("Foreign", "missing", Variant(int32_t(9))), Variant(int32_t(9)));
  // A REG_SZ with no bytes at all is not treated as missing: it raises ComponentFailure.
  EXPECT_EQ(errorOf([&] { s.GetSetting("Foreign", "nobytes"); }), eErrAppSettings_ComponentFailure);
}

TEST(AppSettings, UnconvertibleValuesAreComponentFailures) {
  clsAppSettings s;
  QString source;
  // 3e10 does not fit the 32-bit DWORD, and Null has no stored form. Both raise ComponentFailure
  // with the class's source.
  EXPECT_EQ(errorOf([&] { s.SaveSetting("S", "big", Variant(3e10)); }, nullptr, &source),
            eErrAppSettings_ComponentFailure);
  EXPECT_EQ(source, "ztRegctl.clsAppSettings");
  EXPECT_EQ(errorOf([&] { s.SaveSetting("S", "null", Variant::null()); }), eErrAppSettings_ComponentFailure);
}

TEST(AppSettings, GetAllKeysAndDeleteSetting) {
  clsAppSettings s;
  s.Init("Zentrel", "Ombrix 1");
  QStringList keys{"stale"};
  QString source;
  // The list is cleared before the failure is raised. This error, like DeleteSetting's, has the
  // source "ztRegctl.CAppSetting", not the one that Init and the conversions use.
  EXPECT_EQ(errorOf([&] { s.GetAllKeys("Missing", keys); }, nullptr, &source), eErrAppSettings_GetAllKeysFailure);
  EXPECT_EQ(source, "ztRegctl.CAppSetting");
  EXPECT_TRUE(keys.isEmpty());

  win::RegKey k;
  ASSERT_EQ(k.create(win::HKEY_LOCAL_MACHINE, "Software\\Zentrel\\Ombrix 1\\Empty"), win::kSuccess);
  keys = {"stale"};
  // A section that exists but holds no values is not an error and gives an empty list.
  EXPECT_EQ(errorOf([&] { s.GetAllKeys("Empty", keys); }), 0);
  EXPECT_TRUE(keys.isEmpty());

  s.SaveSetting("Layout", "Top", Variant(int32_t(1)));
  s.SaveSetting("Layout", "LeftSide", Variant(int32_t(2)));
  s.SaveSetting("Layout\\Deeper", "X", Variant(int32_t(3)));
  s.GetAllKeys("Layout", keys);
  // Only the value names directly in the section are listed, in the order written. The subkey
  // Deeper is not among them.
  EXPECT_EQ(keys, QStringList({"Top", "LeftSide"}));

  EXPECT_EQ(errorOf([&] { s.DeleteSetting("NotThere"); }, nullptr, &source), eErrAppSettings_DeleteSettingFailure);
  EXPECT_EQ(source, "ztRegctl.CAppSetting");
  // A section with subkeys is not deleted wholesale; its subkey can be.
  EXPECT_EQ(errorOf([&] { s.DeleteSetting("Layout"); }), eErrAppSettings_DeleteSettingFailure);
  s.DeleteSetting("Layout", "Deeper");
  s.DeleteSetting("Layout");
  EXPECT_EQ(s.GetSetting("Layout", "Top", Variant(int32_t(-1))), Variant(int32_t(-1)));
}

TEST(Registry2, FreshObjectAndCreateKeyFailure) {
  clsRegistry r;
  // With no section set, KeyExists is false and Value is empty. CreateKey raises 26001 with a
  // description that ends right after the opening quote.
  EXPECT_FALSE(r.KeyExists());
  EXPECT_TRUE(r.Value().isEmpty());
  QString description;
  EXPECT_EQ(errorOf([&] { r.CreateKey(); }, &description), 26001);
  EXPECT_EQ(description, "Failed to create registry Key: '");
}

TEST(Registry2, TextValuesChooseExpandableType) {
  clsRegistry r;
  r.setClassKey(HKEY_LOCAL_MACHINE);
  r.setSectionKey("SOFTWARE\\Zentrel\\Ombrix 1\\TbPath");
  r.setValueType(REG_SZ);
  struct Case { const char *text; uint32_t stored; };
  // Under REG_SZ, the text is stored as REG_EXPAND_SZ only when it holds a %name% pair with a
  // non-empty name. "50% off" has a lone % and "%%x" an empty pair.
  for (const Case c : {Case{"%HOME%/pics", REG_EXPAND_SZ}, {"50% off", REG_SZ}, {"%%x", REG_SZ},
                       {"a%b%", REG_EXPAND_SZ}, {"/plain/path", REG_SZ}}) {
    r.setValueKey("Browse");
    // The type is reset on each round, because the Value() read sets ValueType to the stored type,
    // which may have been REG_EXPAND_SZ.
    r.setValueType(REG_SZ);
    r.setValue(Variant(QString::fromUtf8(c.text)));
    r.Value();
    EXPECT_EQ(r.ValueType(), c.stored) << c.text;
  }
  // Reading an expandable value substitutes environment variables, so the variable set here shows
  // up in the result.
  qputenv("OMBRIX_PICS", "/data");
  r.setValueType(REG_SZ);
  r.setValue(Variant(QStringLiteral("%OMBRIX_PICS%/x")));
  EXPECT_EQ(r.Value(), Variant(QStringLiteral("/data/x")));
}

TEST(Registry2, DwordBinaryAndUnsupportedWrites) {
  clsRegistry r;
  r.setClassKey(HKEY_CURRENT_USER);
  r.setSectionKey("T");
  r.setValueKey("n");
  r.setValueType(REG_DWORD);
  // The int16 write that follows is stored as REG_DWORD and reads back as int32.
  r.setValue(Variant(2.5));  // not an integer: nothing written, no error
  EXPECT_FALSE(rawRead(win::HKEY_CURRENT_USER, "T", "n", nullptr, nullptr));
  r.setValue(Variant(int16_t(5)));
  uint32_t type = 0;
  QByteArray data;
  ASSERT_TRUE(rawRead(win::HKEY_CURRENT_USER, "T", "n", &type, &data));
  EXPECT_EQ(type, uint32_t(REG_DWORD));
  EXPECT_EQ(r.Value(), Variant(int32_t(5)));

  r.setValueType(REG_BINARY);
  QString description, source;
  // Under REG_BINARY, text raises 26001 with an empty description. A byte array is stored as
  // given, its zero byte included.
  EXPECT_EQ(errorOf([&] { r.setValue(Variant(QStringLiteral("text"))); }, &description, &source), 26001);
  EXPECT_TRUE(description.isEmpty());
  r.setValueKey("b");
  r.setValue(Variant(QByteArray("\x00\x01", 2)));
  EXPECT_EQ(r.Value(), Variant(QByteArray("\x00\x01", 2)));
  EXPECT_EQ(r.ValueType(), uint32_t(REG_BINARY));

  r.setValueType(REG_MULTI_SZ);
  r.setValueKey("m");
  // REG_MULTI_SZ writes raise kErrRegistrySetValue and store nothing. The description shows the
  // class key as a signed number.
  EXPECT_EQ(errorOf([&] { r.setValue(Variant(QStringLiteral("x"))); }, &description), kErrRegistrySetValue);
  EXPECT_EQ(description, "Failed to set registry value Key: '-2147483647',Section: 'T',Key: 'm' to value: 'x'");
  EXPECT_FALSE(rawRead(win::HKEY_CURRENT_USER, "T", "m", nullptr, nullptr));
}

TEST(Registry2, ReadsByStoredType) {
  // Reading follows the stored type: big-endian 00 00 01 00 gives 256, and a multi-string comes
  // back as one string with its inner NULs, only the final terminator dropped.
  rawWrite(win::HKEY_LOCAL_MACHINE, "R", "be", win::REG_DWORD_BIG_ENDIAN, QByteArray("\0\0\x01\0", 4));
  rawWrite(win::HKEY_LOCAL_MACHINE, "R", "multi", win::REG_MULTI_SZ, QByteArray("a\0b\0\0", 5));
  clsRegistry r;
  r.setClassKey(HKEY_LOCAL_MACHINE);
  r.setSectionKey("R");
  r.setValueKey("be");
  EXPECT_EQ(r.Value(), Variant(int32_t(256)));
  EXPECT_EQ(r.ValueType(), uint32_t(REG_DWORD_BIG_ENDIAN));
  r.setValueKey("multi");
  EXPECT_EQ(r.Value(), Variant(QString::fromUtf8("a\0b\0", 4)));
  // A missing value returns the default that was set and leaves ValueType as it was.
  r.setValueKey("missing");
  r.setValueType(REG_BINARY);
  r.setDefault(Variant(QStringLiteral("dflt")));
  EXPECT_EQ(r.Value(), Variant(QStringLiteral("dflt")));
  EXPECT_EQ(r.ValueType(), uint32_t(REG_BINARY));
}

TEST(Registry2, DeleteAndEnumerate) {
  clsRegistry r;
  r.setClassKey(HKEY_LOCAL_MACHINE);
  r.setSectionKey("E\\Missing");
  QStringList names{"stale"};
  int32_t count = 9;
  // For a missing section both enumerations succeed, with count 0 and an emptied list. Deleting a
  // value or the key raises 26001 with the texts checked below.
  EXPECT_TRUE(r.EnumerateSections(names, count));
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(names.isEmpty());
  EXPECT_TRUE(r.EnumerateValues(names, count));
  EXPECT_EQ(count, 0);
  QString description;
  r.setValueKey("v");
  EXPECT_EQ(errorOf([&] { r.DeleteValue(); }, &description), 26001);
  EXPECT_EQ(description, "Failed to open key '-2147483646',Section: 'E\\Missing' for delete access");
  EXPECT_EQ(errorOf([&] { r.DeleteKey(); }, &description), 26001);
  EXPECT_EQ(description, "Failed to delete registry Key: '-2147483646',Section: 'E\\Missing");

  r.setSectionKey("E\\Here\\Sub2");
  EXPECT_TRUE(r.CreateKey());
  r.setSectionKey("E\\Here\\sub1");
  EXPECT_TRUE(r.CreateKey());
  r.setSectionKey("E\\Here");
  r.setValueType(REG_SZ);
  r.setValueKey("first");
  r.setValue(Variant(QStringLiteral("1")));
  r.setValueKey("Second");
  r.setValue(Variant(QStringLiteral("2")));
  EXPECT_TRUE(r.EnumerateSections(names, count));
  // The sections come back as sub1 then Sub2, not in the order they were created.
  EXPECT_EQ(names, QStringList({"sub1", "Sub2"}));
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(r.EnumerateValues(names, count));
  EXPECT_EQ(names, QStringList({"first", "Second"}));
  // DeleteValue removes the current value key, Second. Deleting it again fails with the key named
  // in the description.
  EXPECT_TRUE(r.DeleteValue());
  EXPECT_EQ(errorOf([&] { r.DeleteValue(); }, &description), 26001);
  EXPECT_EQ(description, "Failed to delete registry Key: '-2147483646',Section: 'E\\Here',Key: 'Second");
}

TEST(Registry2, ExeAssociation) {
  clsRegistry r;
  r.setValueType(REG_SZ);
  // Default values are written under the classes root. The dot-extension key names the type. The
  // extension and the type each get an open command that quotes the file as %1. With an icon
  // index, the type also gets a DefaultIcon of "path,index".
  r.CreateEXEAssociation("/opt/app/x", "X.Image", "X image", "xim", 0);
  const QString command = "/opt/app/x \"%1\"";
  struct Case { const char *key; QString value; };
  for (const Case &c : {Case{".xim", "X.Image"}, {".xim\\shell\\open\\command", command}, {"X.Image", "X image"},
                        {"X.Image\\shell\\open\\command", command}, {"X.Image\\DefaultIcon", "/opt/app/x,0"}}) {
    QByteArray data;
    uint32_t type = 0;
    ASSERT_TRUE(rawRead(win::HKEY_CLASSES_ROOT, c.key, "", &type, &data)) << c.key;
    EXPECT_EQ(type, uint32_t(REG_SZ)) << c.key;
    EXPECT_EQ(data, c.value.toUtf8() + '\0') << c.key;
  }
  // SectionKey is left at the last key written.
  EXPECT_EQ(r.SectionKey(), "X.Image\\DefaultIcon");

  clsRegistry n;
  n.setValueType(REG_SZ);
  // Without an icon index, no DefaultIcon key is made at all.
  n.CreateEXEAssociation("/opt/y", "Y.Image", "Y image", "yim");
  EXPECT_FALSE(rawRead(win::HKEY_CLASSES_ROOT, "Y.Image\\DefaultIcon", "", nullptr, nullptr));
  win::RegKey k;
  EXPECT_EQ(k.open(win::HKEY_CLASSES_ROOT, "Y.Image\\DefaultIcon"), win::kFileNotFound);

  clsRegistry none;  // ValueType REG_NONE: the extension's key is made, then the first write fails
  EXPECT_EQ(errorOf([&] { none.CreateEXEAssociation("/z", "Z.Image", "Z", "zim", 0); }), kErrRegistrySetValue);
  // .zim exists and Z.Image does not, so the extension's key is made before the type's key is
  // reached.
  EXPECT_EQ(k.open(win::HKEY_CLASSES_ROOT, ".zim"), win::kSuccess);
  EXPECT_EQ(k.open(win::HKEY_CLASSES_ROOT, "Z.Image"), win::kFileNotFound);
}

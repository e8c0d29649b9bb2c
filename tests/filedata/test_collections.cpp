// Keyed collections of file records: positions, keys, shared references and the errors.
#include <gtest/gtest.h>

#include "filedata/filerecords.h"

using namespace ombrix;

namespace {

// Fills every field with fixed values except the name, which goes to both the cache file name and
// the file name, with IsCacheFile false. Records added without a key never clash, since several
// tests add more than one of them.
clsFileLists::Record addNamed(clsFileLists &c, const QString &name, const QString &key = QString()) {
  return c.Add(AutomationDate{3}, AutomationDate{2}, AutomationDate{1}, 72, 96, 640, 1, 921600, 12345, 1, 480,
               "Portable Network Graphics.", "Deflate", 24, name, false, name, key);
}

// Returns the number of the ComponentError that f throws, after checking that its source is the
// file list collection. It returns 0 when f throws nothing.
int32_t errorNumberOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const ComponentError &e) {
    EXPECT_EQ(e.source(), "ztFData.clsFileLists");
    return e.number();
  }
  return 0;
}

}  // namespace

// The arguments go to the members in the order traced below. The two sizes above 2^31 show that
// both byte counts keep their full 64-bit values.
TEST(FileLists, AddSetsEveryMemberFromTheArgumentOfTheSameName) {
  clsFileLists c;
  // In order, the arguments set: last access, modify and create dates; Y then X resolution (300,
  // 150); width; total pages; memory size; disk size; page; height; format; compression; bits;
  // cache file name; the cache flag; and file name.
  const auto r =
      c.Add(AutomationDate{45000.5}, AutomationDate{44000.25}, AutomationDate{43000}, 300, 150, 640, 7,
            5000000000LL, 3000000000LL, 2, 480, "Format", "LZW", 8, "/cache/a.tif", true, "/img/a.tif");
  EXPECT_EQ(r->FileName, "/img/a.tif");
  EXPECT_TRUE(r->IsCacheFile);
  EXPECT_EQ(r->CacheFileName, "/cache/a.tif");
  EXPECT_EQ(r->InfoBits, 8);
  EXPECT_EQ(r->InfoCompression, "LZW");
  EXPECT_EQ(r->InfoFileFormat, "Format");
  EXPECT_EQ(r->InfoHeight, 480);
  EXPECT_EQ(r->InfoPage, 2);
  EXPECT_EQ(r->InfoSizeDisk, 3000000000LL);
  EXPECT_EQ(r->InfoSizeMem, 5000000000LL);
  EXPECT_EQ(r->InfoTotalPages, 7);
  EXPECT_EQ(r->InfoWidth, 640);
  EXPECT_EQ(r->InfoXRes, 150);
  EXPECT_EQ(r->InfoYRes, 300);
  EXPECT_EQ(r->CreateDate.days, 43000);
  EXPECT_EQ(r->ModifyDate.days, 44000.25);
  EXPECT_EQ(r->LastAccessDate.days, 45000.5);
}

TEST(FileLists, PositionsCountFromOneAndCloseUpAfterRemove) {
  clsFileLists c;
  const auto a = addNamed(c, "a");
  const auto b = addNamed(c, "b");
  const auto d = addNamed(c, "d");
  EXPECT_EQ(c.Count(), 3);
  EXPECT_EQ(c.Item(1), a);
  // Calling the collection like a function looks up a position just as Item does.
  EXPECT_EQ(c(3), d);
  c.Remove(1);
  EXPECT_EQ(c.Count(), 2);
  EXPECT_EQ(c.Item(1), b);
  EXPECT_EQ(c.Item(2), d);
  // Fractional positions round half to even, as a numeric index does.
  EXPECT_EQ(c.Item(1.5), d);
  // 2.5 rounds to 2, not to 3, which would lie past the two remaining records.
  EXPECT_EQ(c.Item(2.5), d);
  // 0.6 rounds to 1, so it finds b, which has moved to the first position.
  EXPECT_EQ(c.Item(0.6), b);
}

TEST(FileLists, RecordIsSharedBetweenAddAndItem) {
  clsFileLists c;
  const auto r = addNamed(c, "a");
  // Item hands back the same record that Add returned, so a change made through either handle
  // shows in the other.
  c.Item(1)->InfoPage = 5;
  EXPECT_EQ(r->InfoPage, 5);
  r->FileName = "changed";
  EXPECT_EQ(c.Item(1)->FileName, "changed");
  // A record outlives its removal from the collection while someone holds it.
  c.RemoveAll();
  EXPECT_EQ(r->FileName, "changed");
}

TEST(FileLists, KeysAreUniqueWithoutRegardToCase) {
  clsFileLists c;
  const auto a = addNamed(c, "a", "Key");
  addNamed(c, "b");
  // Key lookups ignore case: "KEY" and "key" both find the record stored as "Key".
  EXPECT_EQ(c.Item(QString("KEY")), a);
  EXPECT_EQ(c.Item("key"), a);
  // A key that differs only in case counts as a duplicate, and the failed Add leaves the count
  // unchanged.
  EXPECT_EQ(errorNumberOf([&] { addNamed(c, "c", "kEY"); }), eErrCollection_DuplicateKey);
  EXPECT_EQ(c.Count(), 2);  // nothing added
  // A text index is always a key, even when it reads as a number.
  EXPECT_EQ(errorNumberOf([&] { c.Item("1"); }), eErrCollection_InvalidArgument);
  // Removing by key also ignores case. Afterwards the positions close up, so b moves to position
  // 1.
  c.Remove("key");
  EXPECT_EQ(c.Count(), 1);
  EXPECT_EQ(c.Item(1)->FileName, "b");
  // The key is free again once its record is gone.
  addNamed(c, "c", "KEY");
  EXPECT_EQ(c.Item("Key")->FileName, "c");
}

TEST(FileLists, BadIndexesFailAndChangeNothing) {
  clsFileLists c;
  addNamed(c, "a");
  addNamed(c, "b");
  struct Case {
    Variant index;
    int32_t error;
  };
  // With two records, positions 0, 3, -1 and 2.5e12 are out of range. A boolean is not taken as
  // position 1 either. An unknown key, an empty Variant and a null Variant are invalid arguments.
  const Case cases[] = {
      {Variant(0), eErrCollection_SubscriptOutOfRange},
      {Variant(3), eErrCollection_SubscriptOutOfRange},
      {Variant(-1), eErrCollection_SubscriptOutOfRange},
      {Variant(2.5e12), eErrCollection_SubscriptOutOfRange},
      {Variant(true), eErrCollection_SubscriptOutOfRange},
      {Variant("missing"), eErrCollection_InvalidArgument},
      {Variant(), eErrCollection_InvalidArgument},
      {Variant::null(), eErrCollection_InvalidArgument},
  };
  for (const Case &k : cases) {
    // Item and Remove are each checked with every bad index. The count of 2 afterwards shows that
    // no failed Remove took anything out.
    EXPECT_EQ(errorNumberOf([&] { c.Item(k.index); }), k.error) << k.index.typeName().toStdString();
    EXPECT_EQ(errorNumberOf([&] { c.Remove(k.index); }), k.error) << k.index.typeName().toStdString();
  }
  EXPECT_EQ(c.Count(), 2);
}

TEST(FileLists, EnumerationIsInPositionOrderAndSeesEarlierRemovals) {
  clsFileLists c;
  for (const char *n : {"a", "b", "c", "d"}) addNamed(c, n);
  c.Remove(2);
  QStringList seen;
  // NewEnum lists the records in position order, taken after the earlier removal of b.
  for (const auto &r : c.NewEnum()) seen << r->FileName;
  EXPECT_EQ(seen, QStringList({"a", "c", "d"}));
  // Removing while enumerating a snapshot neither skips nor crashes.
  seen.clear();
  // Each pass removes the current first record. Because NewEnum gives a snapshot, all three
  // records are still visited, and three removals leave the collection empty.
  for (const auto &r : c.NewEnum()) {
    seen << r->FileName;
    c.Remove(1);
  }
  EXPECT_EQ(seen, QStringList({"a", "c", "d"}));
  EXPECT_EQ(c.Count(), 0);
}

TEST(FileLists, RemoveAllEmptiesEvenAnEmptyCollection) {
  clsFileLists c;
  // RemoveAll on an empty collection neither throws nor changes anything.
  c.RemoveAll();
  EXPECT_EQ(c.Count(), 0);
  addNamed(c, "a", "k1");
  addNamed(c, "b");
  c.RemoveAll();
  EXPECT_EQ(c.Count(), 0);
  addNamed(c, "c", "K1");  // keys were released too
  EXPECT_EQ(c.Count(), 1);
}

TEST(FileInfos, SameRulesWithTheirOwnSource) {
  clsFileInfos c;
  // The three dates come in the same order as for file lists: last access, modify, create. A key
  // may follow the file name.
  const auto a = c.Add(AutomationDate{3}, AutomationDate{2}, AutomationDate{1}, "/x/a.bmp");
  c.Add(AutomationDate{6}, AutomationDate{5}, AutomationDate{4}, "/x/b.bmp", "B");
  EXPECT_EQ(a->CreateDate.days, 1);
  EXPECT_EQ(a->ModifyDate.days, 2);
  EXPECT_EQ(a->LastAccessDate.days, 3);
  EXPECT_EQ(c.Count(), 2);
  EXPECT_EQ(c.Item("b")->FileName, "/x/b.bmp");
  try {
    c.Add(AutomationDate{}, AutomationDate{}, AutomationDate{}, "/x/c.bmp", "b");
    FAIL() << "duplicate key accepted";
  } catch (const ComponentError &e) {
    EXPECT_EQ(e.number(), eErrCollection_DuplicateKey);
    EXPECT_EQ(e.source(), "ztFData.clsFileInfos");
    EXPECT_EQ(e.description(), "This key is already associated with an element of this collection");
  }
  try {
    c.Item(5);
    FAIL() << "position 5 accepted";
  } catch (const ComponentError &e) {
    EXPECT_EQ(e.number(), eErrCollection_SubscriptOutOfRange);
    EXPECT_EQ(e.description(), "Subscript out of range");
  }
  // Removing position 1 leaves only the record keyed "B".
  c.Remove(1);
  ASSERT_EQ(c.NewEnum().size(), 1u);
  EXPECT_EQ(c.NewEnum().front()->FileName, "/x/b.bmp");
}

// File records of ztFData: clsFileList (one browsed image file with its image information),
// clsFileInfo (a candidate file with its times) and their keyed collections clsFileLists and
// clsFileInfos.
//
// The records are plain data. The collections hand out shared references (std::shared_ptr): a record
// returned by Add or Item is the object the collection holds, and it lives as long as anyone holds it.
// Positions count from 1; keys are optional, unique and compared without regard to case. Failures
// raise ComponentError (see keyedcollection.h) with source "ztFData.clsFileLists" or
// "ztFData.clsFileInfos". Collections are used from one thread at a time.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "filedata/keyedcollection.h"
#include "platform/runtime/variant.h"

namespace ombrix {

// One browsed image file. Members in interface order.
// InfoSizeDisk and InfoSizeMem are 64-bit: a file over 2 GiB or a decoded bitmap over 2 GiB
// (a 1-gigapixel 24-bit image) would not fit a 32-bit count.
struct clsFileList {
  QString FileName;
  bool IsCacheFile = false;
  QString CacheFileName;
  int32_t InfoBits = 0;
  QString InfoCompression;
  QString InfoFileFormat;
  int32_t InfoHeight = 0;
  int32_t InfoPage = 0;
  int64_t InfoSizeDisk = 0;
  int64_t InfoSizeMem = 0;
  int32_t InfoTotalPages = 0;
  int32_t InfoWidth = 0;
  int32_t InfoXRes = 0;
  int32_t InfoYRes = 0;
  AutomationDate CreateDate;
  AutomationDate ModifyDate;
  AutomationDate LastAccessDate;
};

// A candidate file of a folder with its times.
struct clsFileInfo {
  QString FileName;
  AutomationDate CreateDate;
  AutomationDate ModifyDate;
  AutomationDate LastAccessDate;
};

class clsFileLists {
 public:
  using Record = std::shared_ptr<clsFileList>;

  clsFileLists();

  // Arguments in the reverse of the record's member order, the key last. Creates a record with every
  // member set from the argument of the same name, appends it (keyed when sKey is not empty) and
  // returns it. A key already in use fails with eErrCollection_DuplicateKey; nothing is added.
  Record Add(AutomationDate LastAccessDate, AutomationDate ModifyDate, AutomationDate CreateDate,
             int32_t InfoYRes, int32_t InfoXRes, int32_t InfoWidth, int32_t InfoTotalPages,
             int64_t InfoSizeMem, int64_t InfoSizeDisk, int32_t InfoPage, int32_t InfoHeight,
             const QString &InfoFileFormat, const QString &InfoCompression, int32_t InfoBits,
             const QString &CacheFileName, bool IsCacheFile, const QString &FileName,
             const QString &sKey = QString());
  // The same with the member values taken from a filled record (a copy of it is appended).
  Record Add(const clsFileList &values, const QString &sKey = QString());

  int32_t Count() const;
  // The record at a position (1 … Count) or with a key; anything else fails.
  Record Item(const Variant &vntIndexKey) const;
  Record operator()(const Variant &vntIndexKey) const { return Item(vntIndexKey); }
  // The records in position order, as they are when it is called.
  std::vector<Record> NewEnum() const;
  // Removes the record at a position or with a key; later records move up by one.
  void Remove(const Variant &vntIndexKey);
  // Removes the first record until the count is 0 (nothing happens when it is empty).
  void RemoveAll();

 private:
  KeyedCollection<clsFileList> items_;
};

class clsFileInfos {
 public:
  using Record = std::shared_ptr<clsFileInfo>;

  clsFileInfos();

  Record Add(AutomationDate LastAccessDate, AutomationDate ModifyDate, AutomationDate CreateDate,
             const QString &FileName, const QString &sKey = QString());
  Record Item(const Variant &vntIndexKey) const;
  Record operator()(const Variant &vntIndexKey) const { return Item(vntIndexKey); }
  int32_t Count() const;
  void Remove(const Variant &vntIndexKey);
  std::vector<Record> NewEnum() const;

 private:
  KeyedCollection<clsFileInfo> items_;
};

}  // namespace ombrix

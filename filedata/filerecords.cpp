/*
 * Two keyed collections of file records: clsFileLists keeps full records (file name, cache-file
 * flag and name, image information, three dates), while clsFileInfos keeps only the name and the
 * dates. Each class wraps items_, built with its own name string, and forwards every call to it.
 * Add wraps the values in a new shared object and appends it under sKey. Item and Remove take an
 * index or a key as a Variant, and NewEnum returns items_.snapshot() for iteration. clsFileInfos
 * has no RemoveAll.
 */
#include "filedata/filerecords.h"

namespace ombrix {

clsFileLists::clsFileLists() : items_(QStringLiteral("ztFData.clsFileLists")) {}

// The parameters come in the reverse order of the fields they fill. Each one is copied into a
// fresh clsFileList, which is handed to the other Add, so both overloads store their records the
// same way.
clsFileLists::Record clsFileLists::Add(AutomationDate LastAccessDate, AutomationDate ModifyDate,
                                       AutomationDate CreateDate, int32_t InfoYRes, int32_t InfoXRes,
                                       int32_t InfoWidth, int32_t InfoTotalPages, int64_t InfoSizeMem,
                                       int64_t InfoSizeDisk, int32_t InfoPage, int32_t InfoHeight,
                                       const QString &InfoFileFormat, const QString &InfoCompression,
                                       int32_t InfoBits, const QString &CacheFileName, bool IsCacheFile,
                                       const QString &FileName, const QString &sKey) {
  clsFileList r;
  r.FileName = FileName;
  r.IsCacheFile = IsCacheFile;
  r.CacheFileName = CacheFileName;
  r.InfoBits = InfoBits;
  r.InfoCompression = InfoCompression;
  r.InfoFileFormat = InfoFileFormat;
  r.InfoHeight = InfoHeight;
  r.InfoPage = InfoPage;
  r.InfoSizeDisk = InfoSizeDisk;
  r.InfoSizeMem = InfoSizeMem;
  r.InfoTotalPages = InfoTotalPages;
  r.InfoWidth = InfoWidth;
  r.InfoXRes = InfoXRes;
  r.InfoYRes = InfoYRes;
  r.CreateDate = CreateDate;
  r.ModifyDate = ModifyDate;
  r.LastAccessDate = LastAccessDate;
  return Add(r, sKey);
}

clsFileLists::Record clsFileLists::Add(const clsFileList &values, const QString &sKey) {
  // make_shared copies the values into a new object, so later changes to the caller's clsFileList
  // do not reach the stored record.
  return items_.append(std::make_shared<clsFileList>(values), sKey);
}

int32_t clsFileLists::Count() const {
  return items_.count();
}
clsFileLists::Record clsFileLists::Item(const Variant &vntIndexKey) const {
  return items_.item(vntIndexKey);
}
std::vector<clsFileLists::Record> clsFileLists::NewEnum() const {
  return items_.snapshot();
}
void clsFileLists::Remove(const Variant &vntIndexKey) {
  items_.remove(vntIndexKey);
}
void clsFileLists::RemoveAll() {
  items_.removeAll();
}

clsFileInfos::clsFileInfos() : items_(QStringLiteral("ztFData.clsFileInfos")) {}

clsFileInfos::Record clsFileInfos::Add(AutomationDate LastAccessDate, AutomationDate ModifyDate,
                                       AutomationDate CreateDate, const QString &FileName,
                                       const QString &sKey) {
  // Any field of clsFileInfo not set below keeps its default value.
  auto r = std::make_shared<clsFileInfo>();
  r->FileName = FileName;
  r->CreateDate = CreateDate;
  r->ModifyDate = ModifyDate;
  r->LastAccessDate = LastAccessDate;
  return items_.append(std::move(r), sKey);
}

clsFileInfos::Record clsFileInfos::Item(const Variant &vntIndexKey) const {
  return items_.item(vntIndexKey);
}
int32_t clsFileInfos::Count() const {
  return items_.count();
}
void clsFileInfos::Remove(const Variant &vntIndexKey) {
  items_.remove(vntIndexKey);
}
std::vector<clsFileInfos::Record> clsFileInfos::NewEnum() const {
  return items_.snapshot();
}

}  // namespace ombrix

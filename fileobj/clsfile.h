// clsFile: a file utility object bound to one file through PathFileName (existence, size,
// attributes, name parts, contents, copy, move, delete), plus stateless helpers on path texts and
// file times. Paths use "/". Failures raise ombrix::ComponentError (source "ztFilectl.clsFile").
#pragma once

#include <QString>
#include <cstdint>

#include "platform/runtime/variant.h"

namespace ombrix {

enum EFileAttributes : uint32_t {
  eFileAttribute_ReadOnly = 1,
  eFileAttribute_Hidden = 2,
  eFileAttribute_System = 4,
  eFileAttribute_Directory = 16,
  eFileAttribute_Archive = 32,
  eFileAttribute_Encrypted = 64,
  eFileAttribute_Normal = 128,
  eFileAttribute_Temporary = 256,
  eFileAttribute_SparseFile = 512,
  eFileAttribute_ReparsePoint = 1024,
  eFileAttribute_Compressed = 2048,
  eFileAttribute_Offline = 4096,
};

enum EErrFile : int32_t {
  eErrFile_NotInitialized = static_cast<int32_t>(0x8004440Du),
  eErrFile_InvalidFileName = static_cast<int32_t>(0x8004440Eu),
  eErrFile_FileNotFound = static_cast<int32_t>(0x8004440Fu),
  eErrFile_CopyFailed = static_cast<int32_t>(0x80044410u),
  eErrFile_MoveFailed = static_cast<int32_t>(0x80044411u),
  eErrFile_DeleteFailed = static_cast<int32_t>(0x80044412u),
  eErrFile_ComponentFailure = static_cast<int32_t>(0x80044413u),
};

class clsFile {
 public:
  void Init(const QString &PathFileName);
  uint32_t Attributes() const;
  QString Contents() const;
  void setContents(const QString &text);
  QString FileName() const;  // base name: file part without its last "." and extension
  QString FileExt() const;
  QString FilePath() const;  // up to and including the last "/"
  QString PathFileName() const { return mstrPathFileName; }
  void setPathFileName(const QString &value);
  bool ReadOnly() const;
  QString ShortFileName() const;  // this platform has no short names: the path itself
  int32_t Size() const;
  void Copy(const QString &NewFileName);
  void Delete();
  bool Exists() const;  // first match of a file search; "*" and "?" in the file part
  bool IdenticalWith(const QString &ReferenceFileName) const;
  void Move(const QString &NewFileName);
  bool DirExists(const QString &DirName) const;
  bool Exists2(const QString &FileName) const;
  void GetFileNameAndPathFromFullPath(QString &strFileName, QString &strPath, const QString &strFUllPath) const;
  QString GetFileNameFromFullPath(const QString &strFUllPath) const;
  QString GetPathFromFullPath(const QString &strFUllPath) const;
  QString AddBackslash(const QString &Path, const QString &Char = QStringLiteral("/")) const;
  // Creation, last-write and last-access times as local dates; false (dates untouched) when the
  // file cannot be opened for reading.
  bool GetFileTimeInfo(const QString &FileName, AutomationDate *CreateDate = nullptr,
                       AutomationDate *ModifyDate = nullptr, AutomationDate *LastAccessDate = nullptr) const;

 private:
  void requireInit() const;
  QString mstrPathFileName;
};

}  // namespace ombrix

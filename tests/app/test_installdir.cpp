// Where the help file is looked for without a setting: beside the program, else the installed data
// folder, else the program's folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/installdir.h"

TEST(InstallDir, TheFolderThatHoldsTheHelpFile) {
  QTemporaryDir prefix;
  const QString bin = prefix.filePath("bin"), data = prefix.filePath("share/ombrix");
  ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(data));
  EXPECT_EQ(ombrix::defaultInstallDir(bin), bin);  // no help anywhere
  QFile installed(data + "/Ombrix.hlp");
  ASSERT_TRUE(installed.open(QIODevice::WriteOnly));
  installed.close();
  EXPECT_EQ(ombrix::defaultInstallDir(bin), data);  // an installed program
  QFile beside(bin + "/Ombrix.hlp");
  ASSERT_TRUE(beside.open(QIODevice::WriteOnly));
  beside.close();
  EXPECT_EQ(ombrix::defaultInstallDir(bin), bin);  // a build folder
}

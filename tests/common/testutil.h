// Small helpers shared by the tests.
#pragma once

#include <QString>

namespace testutil {

// Folder of the shared sample images (good/ and bad/); empty when it is not there.
QString corpusDir();
// A file of the sample corpus, e.g. corpusFile("good/hopper.png").
QString corpusFile(const QString &relative);
// Root of the source tree.
QString sourceDir();

}  // namespace testutil

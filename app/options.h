// The Option submenu: each entry shows a stored option ("Option" section) as its check mark and a
// click writes the flipped value back. The program reads the options where they apply (the
// invert-on-load option at every opened or browsed file, the shared thumbnail cache at each browse),
// so a change applies from the next file on.
#pragma once

#include <QString>
#include <cstdint>

namespace ombrix {

namespace bands {
class BandControl;
class Tool;
}  // namespace bands

struct OptionEntry {
  QString tool;   // tool of band "bandOption"
  QString key;    // value name in section "Option"
  bool byDefault;
};
// "Invert Load AWD" (InvertLoadAWD, off), "Use Shared Thumbnail Cache" (UseSharedThumbnailCache, on),
// "Fit Large Images to Window" (FitLargeImagesToWindow, off), "Step Through the Folder of an Opened
// File" (StepThroughFolderOfOpenedFile, off), "Rotate by EXIF Orientation" (RotateByExifOrientation,
// on) and "Colour Management" (ColourManagement, on). All but InvertLoadAWD are stored as DWORD 1/0.
const QList<OptionEntry> &optionEntries();

// The stored value of an option (its default when missing or unreadable).
bool readOption(const QString &key);
// Stores an option: InvertLoadAWD as the text "True"/"False" (as an installer sets it),
// UseSharedThumbnailCache as a DWORD 1/0. Throws the settings store's error when it cannot write.
void writeOption(const QString &key, bool value);

// The memory the viewer may use for pictures decoded ahead of the next steps: the value
// PrefetchBudgetMB of section "Option" (MiB, a DWORD or text number; 0 decodes nothing ahead), or
// PagePrefetch's default (256 MiB) when it is missing, negative or unreadable. Read at every opened
// file.
int64_t prefetchBudgetBytes();

// Check marks of every instance of the option tools from the stored values.
void showOptionMarks(bands::BandControl &ab1);
// The click on an option tool: flips the stored value, marks every instance and, for the
// invert-on-load option, updates the program-wide flag. Returns false for a tool that is no option.
// A store that cannot take the value at once (locked by another program, read-only) costs at most
// its one bounded wait: the choice holds for this run and is stored with a later write.
bool toggleOption(bands::BandControl &ab1, bands::Tool *tool);

}  // namespace ombrix

// A window's commands in one table: tool name → handler and the rule that allows it. A click on a
// tool of any band (toolbar, menu, popup) runs the same entry, so each command is found in one
// place. Tools the table does not know (separators, menu openers) do nothing.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace ombrix {

namespace bands {
class Tool;
}

// Key codes of the picture box's KeyboardDown and the thumbnail list's key press, by name.
namespace keys {
inline constexpr int16_t Tab = 9;
inline constexpr int16_t Enter = 13;
inline constexpr int16_t Escape = 27;
inline constexpr int16_t Space = 32;
inline constexpr int16_t PageUp = 33;
inline constexpr int16_t PageDown = 34;
inline constexpr int16_t End = 35;
inline constexpr int16_t Home = 36;
inline constexpr int16_t Left = 37;
inline constexpr int16_t Up = 38;
inline constexpr int16_t Right = 39;
inline constexpr int16_t Down = 40;
}  // namespace keys

// Mouse button codes of the picture box's and the thumbnail list's mouse events.
namespace buttons {
inline constexpr int16_t Left = 1;
inline constexpr int16_t Right = 2;
inline constexpr int16_t Middle = 4;
}  // namespace buttons

class CommandTable {
 public:
  using Handler = std::function<void(bands::Tool *tool)>;
  using Rule = std::function<bool()>;

  // Adds or replaces a command. Without a rule the command is always allowed.
  void add(const QString &tool, Handler run, Rule allowed = {});
  // Runs the command of the clicked tool when its rule allows it. A command's failure is caught
  // here: a command never takes the window down. Returns whether the table knows the tool.
  bool dispatch(bands::Tool *tool) const;
  bool contains(const QString &tool) const { return commands_.contains(tool); }
  // Whether the command may run now (false for an unknown tool).
  bool allowed(const QString &tool) const;
  QStringList names() const { return commands_.keys(); }

 private:
  struct Command {
    Handler run;
    Rule allowed;
  };
  QHash<QString, Command> commands_;
};

}  // namespace ombrix

/*
 * Keeps tool names mapped to a handler and an optional rule; dispatch looks up the clicked tool,
 * checks its rule, runs the handler and logs any exception instead of letting it escape.
 */
#include "app/commandtable.h"

#include <QLoggingCategory>
#include <exception>

#include "platform/bands/bandcontrol.h"
#include "platform/runtime/componenterror.h"

Q_LOGGING_CATEGORY(lcCommands, "ombrix.commands", QtWarningMsg)

namespace ombrix {

void CommandTable::add(const QString &tool, Handler run, Rule allowed) {
  commands_.insert(tool, Command{std::move(run), std::move(allowed)});
}

bool CommandTable::allowed(const QString &tool) const {
  const auto it = commands_.constFind(tool);
  if (it == commands_.constEnd()) return false;
  return !it->allowed || it->allowed();
}

bool CommandTable::dispatch(bands::Tool *tool) const {
  if (!tool) return false;
  const auto it = commands_.constFind(tool->name());
  if (it == commands_.constEnd()) return false;
  try {
    // A tool its rule forbids still counts as known, so true is returned without running anything;
    // a rule that throws is caught and logged like a failing handler.
    if (it->allowed && !it->allowed()) return true;
    if (it->run) it->run(tool);
  } catch (const ComponentError &e) {
    qCWarning(lcCommands) << tool->name() << "failed:" << e.description();
  } catch (const std::exception &e) {
    qCWarning(lcCommands) << tool->name() << "failed:" << e.what();
  } catch (...) {
    qCWarning(lcCommands) << tool->name() << "failed";
  }
  return true;
}

}  // namespace ombrix

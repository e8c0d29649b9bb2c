// Sub-commands of ombrix-cli register themselves here: one source file per sub-command.
#pragma once

#include <QStringList>
#include <QTextStream>

namespace ombrix::cli {

struct Command {
  const char *name;
  const char *usage;  // one or more lines shown by `ombrix-cli --help`
  int (*run)(const QStringList &args, QTextStream &out, QTextStream &err);
};

bool registerCommand(const Command &command);

}  // namespace ombrix::cli

#define OMBRIX_CLI_COMMAND(ident, name, usage, fn) \
  static const bool ident##_registered = ::ombrix::cli::registerCommand({name, usage, fn})

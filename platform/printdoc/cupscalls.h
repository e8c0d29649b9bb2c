// libcups, loaded the first time a job goes to a printer: it brings gnutls, Kerberos and Avahi
// with it, which the program has no use for until then.
#pragma once

#include <cups/cups.h>

#include <QString>

namespace ombrix::printdoc {

struct CupsCalls {
  cups_dest_t *(*getNamedDest)(http_t *, const char *, const char *);
  void (*freeDests)(int, cups_dest_t *);
  int (*addOption)(const char *, const char *, int, cups_option_t **);
  int (*printFile)(const char *, const char *, const char *, int, cups_option_t *);
  void (*freeOptions)(int, cups_option_t *);
  const char *(*lastErrorString)(void);
};

// The calls, or null with `error` telling why libcups cannot be had.
const CupsCalls *cupsCalls(QString &error);

}  // namespace ombrix::printdoc

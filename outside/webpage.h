// clsWebPage: opens a web address in the user's web browser (through the platform's dialog layer,
// so tests answer it). Only http and https addresses are handed over; an address without a scheme
// is taken as http. The maker's address is a setting: MakerAddress() reads it.
#pragma once

#include <QString>

namespace ombrix {

class clsWebPage {
 public:
  // True when the address was handed to the browser; false for an empty address, one that is not
  // a web address, or when no browser took it.
  bool OpenWebPage(const QString &strAddress);

  // The maker's web address: value "MakerWebPage" of section "Option" of the program's settings
  // (company "Zentrel", application "Ombrix 1"); empty when it is not set or cannot be read.
  static QString MakerAddress();
};

}  // namespace ombrix

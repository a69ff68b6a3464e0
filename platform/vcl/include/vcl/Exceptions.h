// The runtime's exceptions: each message says what was wrong and where.
#pragma once

#include <stdexcept>
#include <string>

namespace Vcl {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

#define VCL_EXCEPTION(Name, Base)                                   \
  class Name : public Base {                                        \
   public:                                                          \
    explicit Name(const std::string& message) : Base(message) {}    \
  }

VCL_EXCEPTION(EConvertError, Exception);
VCL_EXCEPTION(ERangeError, Exception);
VCL_EXCEPTION(EInvalidOperation, Exception);
VCL_EXCEPTION(EComponentError, Exception);
VCL_EXCEPTION(EClassNotFound, Exception);
VCL_EXCEPTION(EReadError, Exception);
VCL_EXCEPTION(EResNotFound, Exception);
VCL_EXCEPTION(EPackageError, Exception);
VCL_EXCEPTION(EOutOfResources, Exception);
// The display the windows were shown on has gone (its server ended, the connection broke); the
// message names the display. The dialog that was open has ended; a later call reports the same
// at once, or works again once a display can be reached.
VCL_EXCEPTION(EDisplayLost, Exception);

#undef VCL_EXCEPTION

}  // namespace Vcl

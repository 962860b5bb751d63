/*
 * Supplies the version text, marked "32-bit" when QUILLMORE_ARM32 is defined.
 */
#include "support/version.h"

std::string version_string() {
#if defined(QUILLMORE_ARM32)
  return "Quillmore revision 5178 32-bit";
#else
  return "Quillmore revision 5178";
#endif
}

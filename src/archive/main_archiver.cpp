/*
 * Builds one ClsArc on the first call and returns it each time.
 */
#include "archive/main_archiver.h"

namespace qv {

ClsArc& MainArchiver() {
  static ClsArc arc;
  return arc;
}

}  // namespace qv

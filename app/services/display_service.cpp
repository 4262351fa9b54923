/*
 * Holds the one DisplayService, made on the first call.
 */
#include "services/display_service.h"

namespace brumora {

DisplayService& DisplayService::instance() {
  static DisplayService service;
  return service;
}

}  // namespace brumora

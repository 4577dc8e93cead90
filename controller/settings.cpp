/*
 * Keeps the single settings object as a function-local static, built on first call.
 */
#include "controller/settings.h"

namespace vorerar {

zimShowSettings& Settings() {
  static zimShowSettings settings;
  return settings;
}

}  // namespace vorerar

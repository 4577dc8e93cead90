// The controller registry: one controller per window handle, one of them
// current, and the window pools kept in step with them.
#pragma once

#include <map>

#include "platform/win/windef.h"

namespace vorerar {

class zimShowController;

struct zimShowControllerRegistry {
  std::map<HWND, zimShowController*> controllers;  // owned
  zimShowController* current = nullptr;
  // The controller that was current when a window-less controller was
  // appended; deleting the window-less one returns to it.
  zimShowController* previous = nullptr;
};

zimShowControllerRegistry& Registry();
inline zimShowController* CurrentController() { return Registry().current; }

void* AppendController(HWND h);
void* SetCurrentController(HWND h);
void DeleteController(HWND h);
void ClearControllers();

// The controller a window-addressed operation works on: the current one when
// it belongs to h, else the one registered under h, else null.
zimShowController* ControllerOfWindow(HWND h);

// Selects the pool of a controller's window for the life of the scope and
// then the pool of the current controller again, so that work on a
// controller that is not current allocates and frees in its own pool.
class ScopedControllerPool {
 public:
  explicit ScopedControllerPool(zimShowController* c);
  ~ScopedControllerPool();
  ScopedControllerPool(const ScopedControllerPool&) = delete;
  ScopedControllerPool& operator=(const ScopedControllerPool&) = delete;

 private:
  bool switched_ = false;
};

}  // namespace vorerar

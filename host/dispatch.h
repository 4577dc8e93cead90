// The calling rules shared by every entry point: find the current controller
// (without one, return the operation's no-controller result and change
// nothing) and never let an exception reach the host. An allocation failure
// ends the operation with its failure result.
#pragma once

#include <new>
#include <type_traits>

#include "ZimOperations.h"
#include "controller/controller.h"
#include "host/registry.h"

namespace vorerar {

// The no-controller value of the operation table as the operation's result
// type; a void operation has none (its 0 is never returned).
template <typename R>
constexpr auto NoControllerResult(long long value) {
  if constexpr (std::is_void_v<R>) {
    return 0;
  } else if constexpr (std::is_pointer_v<R>) {
    return static_cast<R>(nullptr);
  } else {
    return static_cast<R>(value);
  }
}

// Each operation's no-controller result by the operation's name, for
// example nocontroller::zimShowCreatePen (-1 as an unsigned long). The
// entries fail with it too when the object they work on is missing.
namespace nocontroller {
#define ZIM_NO_CONTROLLER_RESULT(num, name, R, ARGS, kind, value) \
  inline constexpr auto name = NoControllerResult<R>(value);
ZIM_OPERATIONS(ZIM_NO_CONTROLLER_RESULT)
#undef ZIM_NO_CONTROLLER_RESULT
}  // namespace nocontroller

// Runs f(); when it throws, returns `fail` (or nothing for a void f).
template <typename R, typename F>
R Guard(R fail, F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    return fail;
  }
}
template <typename F>
void Guard(F&& f) noexcept {
  try {
    f();
  } catch (...) {
  }
}

// Runs f(controller) on the current controller; `fail` without one.
template <typename R, typename F>
R OnController(R fail, F&& f) noexcept {
  zimShowController* c = CurrentController();
  if (c == nullptr) return fail;
  return Guard(fail, [&]() -> R { return f(*c); });
}
template <typename F>
void OnController(F&& f) noexcept {
  zimShowController* c = CurrentController();
  if (c == nullptr) return;
  Guard([&] { f(*c); });
}

// Runs f(container) on the current controller's container of type T (the
// one at T::kIndex); `fail` without a controller or that container.
template <typename T, typename R, typename F>
R OnContainer(R fail, F&& f) noexcept {
  return OnController(fail, [&](zimShowController& c) -> R {
    auto* t = dynamic_cast<T*>(c.Container(T::kIndex));
    if (t == nullptr) return fail;
    return f(*t);
  });
}
template <typename T, typename F>
void OnContainer(F&& f) noexcept {
  OnController([&](zimShowController& c) {
    if (auto* t = dynamic_cast<T*>(c.Container(T::kIndex))) f(*t);
  });
}

// Runs f(controller) on the controller of window h (see ControllerOfWindow),
// allocating in that window's pool; nothing without one.
template <typename F>
void OnWindow(HWND h, F&& f) noexcept {
  Guard([&] {
    zimShowController* c = ControllerOfWindow(h);
    if (c == nullptr) return;
    ScopedControllerPool pool(c);
    f(*c);
  });
}

}  // namespace vorerar

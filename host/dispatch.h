// The calling rules shared by every entry point: find the current controller
// (without one, return the operation's no-controller result and change
// nothing) and never let an exception reach the host. An allocation failure
// ends the operation with its failure result.
#pragma once

#include <new>
#include <type_traits>

#include "controller/controller.h"
#include "host/registry.h"

namespace vorerar {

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

}  // namespace vorerar

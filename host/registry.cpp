#include "host/registry.h"

#include <new>

#include "content/transientdata.h"
#include "controller/controller.h"
#include "store/mempool.h"

namespace vorerar {

namespace {

void ClearTempDataOfCurrent() {
  zimShowController* c = Registry().current;
  if (c != nullptr && c->tempData != nullptr) c->tempData->ClearTransientSet();
}

void SelectPoolOfCurrent() {
  zimShowController* c = Registry().current;
  if (c != nullptr) SelectPool(c->window);
}

}  // namespace

zimShowControllerRegistry& Registry() {
  static zimShowControllerRegistry registry;
  return registry;
}

void* AppendController(HWND h) {
  zimShowControllerRegistry& r = Registry();
  auto existing = r.controllers.find(h);
  if (existing != r.controllers.end()) {
    // A window has one controller: appending it again makes that one current
    // instead of creating a second one that nothing would ever destroy.
    zimShowController* c = existing->second;
    if (h == nullptr && r.current != c) r.previous = r.current;
    r.current = c;
    SelectPool(h);
    return c;
  }
  zimShowController* c = nullptr;
  try {
    SelectPool(h);
    c = new zimShowController(h);
    r.controllers.emplace(h, c);
  } catch (...) {
    // Out of memory: nothing is registered and the current controller keeps
    // its own pool selected.
    delete c;
    ReleasePool(h);
    SelectPoolOfCurrent();
    return nullptr;
  }
  if (h == nullptr) r.previous = r.current;
  r.current = c;
  return c;
}

void* SetCurrentController(HWND h) {
  zimShowControllerRegistry& r = Registry();
  ClearTempDataOfCurrent();
  auto it = r.controllers.find(h);
  if (it != r.controllers.end()) {
    r.current = it->second;
    SelectPool(h);
  } else {
    // The current controller does not change, so neither does its pool:
    // selecting the pool of an unregistered handle would make its next
    // allocations come from memory that is not its own.
    SelectPoolOfCurrent();
  }
  return r.current;
}

void DeleteController(HWND h) {
  zimShowControllerRegistry& r = Registry();
  ClearTempDataOfCurrent();
  auto it = r.controllers.find(h);
  if (it != r.controllers.end()) {
    zimShowController* c = it->second;
    if (c == r.current) r.current = nullptr;
    // A remembered controller that goes away must not come back as current.
    if (c == r.previous) r.previous = nullptr;
    SelectPool(h);
    delete c;
    r.controllers.erase(it);
  }
  if (h == nullptr && r.previous != nullptr) {
    r.current = r.previous;
    r.previous = nullptr;
  }
  SelectPoolOfCurrent();
  ReleasePool(h);
  if (r.controllers.empty()) ReleaseAllPools();
}

void ClearControllers() {
  zimShowControllerRegistry& r = Registry();
  for (auto& entry : r.controllers) {
    SelectPool(entry.first);
    delete entry.second;
  }
  r.controllers.clear();
  ReleaseAllPools();
  r.current = nullptr;
  r.previous = nullptr;
}

zimShowController* ControllerOfWindow(HWND h) {
  zimShowControllerRegistry& r = Registry();
  if (r.current != nullptr && r.current->window == h) return r.current;
  auto it = r.controllers.find(h);
  return it != r.controllers.end() ? it->second : nullptr;
}

ScopedControllerPool::ScopedControllerPool(zimShowController* c) {
  zimShowController* current = Registry().current;
  if (c != nullptr && c != current) {
    SelectPool(c->window);
    switched_ = true;
  }
}

ScopedControllerPool::~ScopedControllerPool() {
  if (switched_) SelectPoolOfCurrent();
}

}  // namespace vorerar

#include "store/container.h"

#include "persist/serialize.h"

namespace vorerar {

// The part every section begins with: the statistic count, 4 bytes. A read
// that the file cannot supply keeps the count and does not move on.
void SerializeContainerBase(zimShowBufferContainer& container, zimShowSerializeFilter* filter) {
  if (filter == nullptr) return;
  filter->Item(container.statisticCount);
}

bool PassesViewFilter(USHORT viewFilter, short viewMode) {
  return viewFilter == 0 || (viewMode <= 1 && viewFilter == 1) || (viewMode > 1 && viewFilter == 2);
}

bool ApplyDirShowCode(LONG& visible, LONG& noPick, int show) {
  if (show == 2 || show == -2) {
    noPick = show == 2 ? 1 : 0;
    return false;
  }
  visible = show;
  return true;
}

void zimShowBufferContainer::Serialize(zimShowSerializeFilter* filter) {
  SerializeContainerBase(*this, filter);
}

}  // namespace vorerar

#include "content/grip.h"

namespace vorerar {

void zimShowGripBufferContainer::ClearBufofData() {
  vertices.Reset();
  gripScreen.Reset();
  selectedGrip = -1;
  overGrip = -1;
}

}  // namespace vorerar

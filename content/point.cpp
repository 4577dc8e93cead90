#include "store/container.h"

namespace vorerar {

zimShowBufferContainer* MakePointContainer() { return nullptr; }

}  // namespace vorerar

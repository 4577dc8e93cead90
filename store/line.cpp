#include "store/container.h"

namespace vorerar {

zimShowBufferContainer* MakeLineContainer() { return nullptr; }

}  // namespace vorerar

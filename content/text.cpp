#include "store/container.h"

namespace vorerar {

zimShowBufferContainer* MakeTextContainer() { return nullptr; }

}  // namespace vorerar

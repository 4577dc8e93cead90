#include "store/container.h"

namespace vorerar {

zimShowBufferContainer* MakeMeshContainer() { return nullptr; }

}  // namespace vorerar

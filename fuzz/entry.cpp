// One libFuzzer program per target; LUMIE_FUZZ_TARGET names its function.
#include "targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return fuzz::LUMIE_FUZZ_TARGET(data, size);
}

// The module's one exported function.
#pragma once

extern "C" __attribute__((visibility("default"))) int xProjectConverterEntry(int selector, void* record);

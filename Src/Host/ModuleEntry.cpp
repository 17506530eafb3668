// Exported entry of the module.
extern "C" __attribute__((visibility("default"))) int xProjectConverterEntry(int selector, void* record)
{
    (void)selector;
    (void)record;
    return 0;
}

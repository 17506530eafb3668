// tessaron-host: the command-line host.
#include <cstdio>
int main()
{
    std::puts("tessaron-host");
    return 0;
}

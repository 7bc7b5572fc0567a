#include <cstdio>

int main()
{
    std::puts("SXH480 Tool");
    return 0;
}

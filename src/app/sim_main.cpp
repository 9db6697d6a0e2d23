// slmeter-sim: a simulated meter on a pseudo-terminal.
#include <cstdio>

int main()
{
    std::fputs("slmeter-sim: not built yet\n", stderr);
    return 2;
}

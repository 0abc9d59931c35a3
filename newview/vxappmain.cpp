// Entry point of the viewer program.
#include <cstdio>

int main(int argc, char** argv)
{
    std::printf("Aervale viewer\n");
    std::printf("Built so far: the base libraries. Not built yet: the window, login and the world; exiting.\n");
    return 0;
}

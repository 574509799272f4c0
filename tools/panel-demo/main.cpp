// solvane-panel-demo NAME --out FILE.png [...]: runs solvane-panel-demo-NAME, the demo program of that
// panel, which lies beside this one (see PanelDemo.h for the arguments).
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '-' || std::strchr(argv[1], '/')) {
        std::fprintf(stderr,
                     "usage: solvane-panel-demo NAME --out FILE.png [--set PARAM=VALUE]... [--render IN.wav] "
                     "[--variant N] [--menu] [--about]\n");
        return 2;
    }
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    self[n] = 0;
    std::string program = self;
    program = program.substr(0, program.rfind('/') + 1) + "solvane-panel-demo-" + argv[1];
    std::vector<char*> args{program.data()};
    for (int i = 2; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execv(program.c_str(), args.data());
    std::fprintf(stderr, "solvane-panel-demo: no panel named %s (%s)\n", argv[1], program.c_str());
    return 2;
}

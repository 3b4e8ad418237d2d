// Stands in for verdane.exe in the launcher's test: each run appends its arguments to runs.txt
// in its working folder, writes a status line to standard error and ends with the next of the
// exit codes listed in STAND_IN_EXIT_CODES (comma-separated; 0 once they run out).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    int run = 0;
    {
        std::ifstream runs("runs.txt");
        for (std::string line; std::getline(runs, line);)
            ++run;
    }
    std::ofstream runs("runs.txt", std::ios::app);
    for (int i = 1; i < argc; ++i)
        runs << (i > 1 ? " " : "") << argv[i];
    runs << "\n";
    std::fprintf(stderr, "status: run %d\n", run + 1);

    const char* list = std::getenv("STAND_IN_EXIT_CODES");
    std::istringstream codes(list ? list : "");
    std::string code;
    for (int i = 0; std::getline(codes, code, ','); ++i)
        if (i == run)
            return std::atoi(code.c_str());
    return 0;
}

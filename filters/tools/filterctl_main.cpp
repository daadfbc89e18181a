// filterctl: reads waveforms through the viewer's import filters.
#include "filters/tools/filter_ctl.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return filters::RunFilterCtl(args, std::cout, std::cerr);
}
